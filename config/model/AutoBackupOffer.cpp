/*
 * Compares the modification time of a project file with that of the .SPA file beside it and, when
 * the backup is later, asks the user which one to load. The file name is mapped to a path the same
 * way for the check, the question and the load from the backup. A refusal, or a backup that cannot
 * be opened, ends in the ordinary load of the project file.
 */
#include "config/model/AutoBackupOffer.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace quintor {

namespace {

// A name that exists as given wins; otherwise the data folder is put in front, without checking
// that the result exists.
QString resolved(const ProgramSettings& s, const QString& fileName) {
    QString name = QString(fileName).trimmed().replace(u'\\', u'/');
    if (name.isEmpty() || QFileInfo::exists(name)) return name;
    return s.DataDir + u'/' + name;
}

QString stamp(const QFileInfo& file) {
    return file.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

QString NewerAutoBackup(const ProgramSettings& s, const QString& fileName) {
    const QFileInfo project(resolved(s, fileName));
    if (!project.exists() || project.suffix().isEmpty()) return {};
    // Just the last suffix is replaced: "a.b.xyz" pairs with "a.b.SPA".
    const QFileInfo backup(project.path() + u'/' + project.completeBaseName() + QStringLiteral(".SPA"));
    // Equal times count as not newer.
    if (!backup.isFile() || backup.lastModified() <= project.lastModified()) return {};
    return backup.filePath();
}

OpenedProject OpenProjectOrNewerBackup(ProjectModel& m, ProgramSettings& s, const QString& fileName) {
    const QString backup = NewerAutoBackup(s, fileName);
    if (!backup.isEmpty()) {
        const QString name = resolved(s, fileName);
        const QString question =
            ProjectFileTexts::newerAutoBackup().arg(backup, stamp(QFileInfo(backup)), name, stamp(QFileInfo(name)));
        if (m.prompts().showMessage(MessageKind::Confirmation, question, MessageButtons::YesNo) == MessageAnswer::Yes) {
            QFile file(backup);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray data = file.readAll();
                file.close();
                OpenedProject opened{LoadProjectData(m, s, data, name), true};
                m.ProjectChanged = true;
                return opened;
            }
            m.prompts().showMessage(MessageKind::Error, ProjectFileTexts::unreadable().arg(backup));
        }
    }
    return {LoadProjectFile(m, s, fileName), false};
}

} // namespace quintor
