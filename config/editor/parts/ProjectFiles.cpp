#include "config/editor/parts/ProjectFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"

#include <QFileInfo>

namespace quintor {

QString QuickSaveName(const QString& dataDir, const QString& projectName, const QDateTime& when) {
    return dataDir + u'/' + projectName + u'_' + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".SPG");
}

TProjectFiles::TProjectFiles(ProjectModel& model, ProgramSettings& settings)
    : model_(model), settings_(settings) {}

bool TProjectFiles::mayOpen(const QString& projectFile) {
    const std::optional<qint64> holder = ProjectLockHolder(projectFile);
    if (!holder) return true;
    const QString who = *holder > 0 ? QStringLiteral("(Prozess %1)").arg(*holder)
                                    : QStringLiteral("(auf einem anderen Rechner)");
    return model_.prompts().showMessage(
               MessageKind::Warning,
               QStringLiteral("Das Projekt %1 ist bereits in einem anderen Quintordesk geöffnet %2.")
                       .arg(QFileInfo(projectFile).fileName(), who) +
                   u'\n' +
                   QStringLiteral("Wird es in beiden gespeichert, überschreibt das eine die Änderungen des "
                                  "anderen.") +
                   u'\n' + QStringLiteral("Trotzdem öffnen?"),
               MessageButtons::YesNoDefaultNo) == MessageAnswer::Yes;
}

void TProjectFiles::followLock() {
    if (model_.ProjectFileName.isEmpty() || model_.ProjectName == QLatin1String("NEU"))
        lock_.release();
    else if (model_.ProjectFileName != lock_.projectFile())
        lock_.take(model_.ProjectFileName);
}

void TProjectFiles::releaseLock() {
    lock_.release();
}

QString TProjectFiles::lockedFile() const {
    return lock_.projectFile();
}

bool TProjectFiles::quickSave(const QDateTime& now) {
    if (model_.ProjectName == QLatin1String("NEU") || model_.ProjectName == QLatin1String("..."))
        return false;
    const bool changed = model_.ProjectChanged;
    SaveProjectFile(model_, settings_, QuickSaveName(settings_.DataDir, model_.ProjectName, now),
                    SaveMode::Normal);
    model_.ProjectChanged = changed;
    return true;
}

bool TProjectFiles::autoSave(const QDateTime& now, bool editing) {
    const TEinstData& e = model_.EinstData;
    if (!e.AutoSave || !editing || lastAutoSave_.secsTo(now) / 60 < e.AutoSaveMinutes) return false;
    AutoSaveNumbered(model_, settings_);
    lastAutoSave_ = now;
    return true;
}

} // namespace quintor
