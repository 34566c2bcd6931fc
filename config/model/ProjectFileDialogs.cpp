/*
 * Puts the user's choice of a project file into the model and keeps numbered copies of a changed
 * project beside it. Opening only records the chosen name, so the caller has to load the file
 * afterwards, while saving under a new name writes at once through SaveProjectFile. The numbered
 * copies rely on AutoSaveSlot in the model, which holds the slot last written and is negative
 * until a first call has looked at the slots on disk.
 */
#include "config/model/ProjectFileDialogs.h"

#include "common/qt/Clock.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileTexts.h"
#include "config/model/ProjectFileWriter.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quintor {

bool MatchesFilter(const FileFilter& filter, const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& pattern : filter.patterns) {
        // The converted wildcard is anchored, so a pattern has to cover the whole name: "*.SPG"
        // takes "haus.spg" but not "haus.spg.old".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(name).hasMatch()) return true;
    }
    return false;
}

QList<FileFilter> OpenProjectFilters() {
    return {{ProjectFileTexts::project(), {QStringLiteral("*.SPG")}},
            {ProjectFileTexts::backups(), {QStringLiteral("*.SPB"), QStringLiteral("*SPC")}},
            {ProjectFileTexts::autoBackups(), {QStringLiteral("*.SPA")}}};
}

bool SaveProjectAs(ProjectModel& m, const ProgramSettings& s, FileDialogService& dialogs) {
    const QString chosen = dialogs.saveFileName(s.DataDir, QStringLiteral("SPG"),
                                                {{ProjectFileTexts::project(), {QStringLiteral("*.SPG")}}},
                                                m.ProjectFileName);
    if (chosen.isEmpty()) return false;
    // An existing file is replaced only after a Yes; with another answer the model keeps its
    // names.
    if (QFileInfo::exists(chosen) &&
        m.prompts().showMessage(MessageKind::Warning, ProjectFileTexts::overwrite(), MessageButtons::YesNoDefaultNo) !=
            MessageAnswer::Yes)
        return false;
    m.ProjectFileName = chosen;
    const bool saved = SaveProjectFile(m, s, chosen, SaveMode::Normal);
    m.ProjectName = NameWithoutExt(QFileInfo(chosen).fileName());
    return saved;
}

bool OpenProjectDialog(ProjectModel& m, const ProgramSettings& s, FileDialogService& dialogs) {
    const QString chosen = dialogs.openFileName(s.DataDir, QStringLiteral("SPG"), OpenProjectFilters());
    if (chosen.isEmpty()) return false;
    m.ProjectFileName = chosen;
    m.ProjectChanged = false;
    return true;
}

// Cuts four characters, so the name has to end in a dot and three letters: "haus.SPG" with slot 2
// gives "haus_#2.SPG".
QString AutoSaveFileName(const QString& projectFileName, int slot) {
    return projectFileName.left(projectFileName.size() - 4) + QStringLiteral("_#") + QString::number(slot) +
           QStringLiteral(".SPG");
}

void AutoSaveNumbered(ProjectModel& m, const ProgramSettings& s) {
    QString project = m.ProjectFileName;
    if (!project.isEmpty() && !project.contains(u'/')) project = s.DataDir + u'/' + project;
    // Picks the slot before the one to write, because the step below adds one. The first missing
    // file wins, otherwise the oldest: with slots 1 and 2 present and 3 missing this gives 2, and
    // slot 3 is written.
    if (m.AutoSaveSlot < 0) {
        QDateTime earliest = currentDateTime();
        bool chosen = false;
        for (int n = 1; n <= m.EinstData.SaveFilesCount; ++n) {
            const QFileInfo slot(AutoSaveFileName(project, n));
            if (!slot.exists()) {
                m.AutoSaveSlot = n - 1;
                chosen = true;
                break;
            }
            if (slot.lastModified() < earliest) {
                earliest = slot.lastModified();
                m.AutoSaveSlot = n - 1;
                chosen = true;
            }
        }
        if (!chosen) m.AutoSaveSlot = 0;
    }
    if (!m.ProjectChanged || m.ProjectFileName.size() <= 4) return;
    // Goes round in a ring: with a SaveFilesCount of 3 the slots follow as 1, 2, 3, 1.
    m.AutoSaveSlot = m.AutoSaveSlot < m.EinstData.SaveFilesCount ? m.AutoSaveSlot + 1 : 1;
    SaveProjectFile(m, s, AutoSaveFileName(project, m.AutoSaveSlot), SaveMode::Direct);
    m.ProjectChanged = true;
}

} // namespace quintor
