/*
 * Keeps track of which project file belongs to this program and what it looked like on disk when
 * last read or written. save compares the stored stamp with a fresh one and asks before
 * overwriting; fileTaken then moves the lock and renews the stamp. fileTaken must therefore also
 * run after a read or write done elsewhere, or the next save may ask about the program's own
 * change. quickSave and autoSave leave the lock and the stamp alone.
 */
#include "config/editor/parts/ProjectFiles.h"

#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileTexts.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace quintor {

QString QuickSaveName(const QString& dataDir, const QString& projectName, const QDateTime& when) {
    return dataDir + u'/' + projectName + u'_' + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".SPG");
}

FileStamp StampOf(const QString& file) {
    struct stat st {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
    // Nanoseconds let two writes within one second differ, and the inode differs when another file
    // was renamed over this one.
    return {true, st.st_ino, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TProjectFiles::TProjectFiles(ProjectModel& model, ProgramSettings& settings)
    : model_(model), settings_(settings) {}

QString TProjectFiles::projectPath() const {
    QString name = QString(model_.ProjectFileName).replace(u'\\', u'/');
    if (name.trimmed().isEmpty()) return {};
    // A relative name with a folder, such as sub/Haus.SPG, is not put under DataDir;
    // absoluteFilePath resolves it against the working directory.
    if (!name.contains(u'/')) name = settings_.DataDir + u'/' + name;
    return QFileInfo(name).absoluteFilePath();
}

bool TProjectFiles::mayOpen(const QString& projectFile) {
    const QList<qint64> holders = ProjectLockHolders(projectFile);
    if (holders.isEmpty()) return true;
    const QString who = ProjectLockHoldersText(holders);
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

void TProjectFiles::fileTaken() {
    const QString file = projectPath();
    if (file.isEmpty() || model_.ProjectName == QLatin1String("NEU") || !QFileInfo::exists(file)) {
        newProject();
        return;
    }
    if (file != QFileInfo(lock_.projectFile()).absoluteFilePath() && !lock_.take(file)) {
        // no lock is possible, nor a save: said once, at the opening
        const QString dir = QFileInfo(file).absolutePath();
        if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
            model_.prompts().showMessage(MessageKind::Warning, ProjectFileTexts::noWriteRight().arg(dir),
                                         MessageButtons::Ok);
    }
    // Noted even when no lock could be taken, since the question in save depends only on the path
    // and the stamp.
    ownFile_ = file;
    ownStamp_ = StampOf(file);
}

void TProjectFiles::newProject() {
    lock_.release();
    ownFile_.clear();
    ownStamp_ = {};
}

QString TProjectFiles::changedElsewhereQuestion(const QString& file) {
    return QStringLiteral("Die Datei %1 wurde von einem anderen Programm geändert. Überschreiben?").arg(file);
}

bool TProjectFiles::save() {
    const QString file = projectPath();
    if (file.isEmpty()) return false;
    // A file that is missing by now has exists false and is written without a question. Without an
    // own file ownFile_ is empty, so an existing target always asks.
    const FileStamp now = StampOf(file);
    // Another program changed it since it was read or written here; or it made the
    // file that a project not saved yet would write over.
    if (now.exists && (file != ownFile_ || now != ownStamp_)) {
        const QString question = file == ownFile_ ? changedElsewhereQuestion(file) : ProjectFileTexts::overwrite();
        if (model_.prompts().showMessage(MessageKind::Warning, question, MessageButtons::YesNoDefaultNo) !=
            MessageAnswer::Yes)
            return false;
    }
    if (!SaveProjectFile(model_, settings_, file, SaveMode::Normal)) return false;
    model_.ProjectFileName = file;
    fileTaken();
    return true;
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
    // The quick save goes to a separate file, so the project's own file still lacks the changes
    // and the mark is put back.
    model_.ProjectChanged = changed;
    return true;
}

bool TProjectFiles::autoSave(const QDateTime& now, bool editing) {
    const TEinstData& e = model_.EinstData;
    // Whole minutes count: with AutoSaveMinutes at 10, 599 seconds give 9 and wait, 600 give 10
    // and save. Until a last time is set, secsTo yields 0, so a positive setting does not come
    // due.
    if (!e.AutoSave || !editing || lastAutoSave_.secsTo(now) / 60 < e.AutoSaveMinutes) return false;
    AutoSaveNumbered(model_, settings_);
    lastAutoSave_ = now;
    return true;
}

} // namespace quintor
