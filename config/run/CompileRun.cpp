// TRunController::CompileProject: work file, compiler, engine file, listing.
#include "config/run/ListingText.h"
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "common/qt/ChildProgram.h"
#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quintor {

namespace {

QString creationFailed(const QString& target, const QString& data) {
    // Both names go in with one arg call, so a "%2" inside the first file name is not taken for a
    // placeholder.
    return QStringLiteral("Fehler beim Erstellen der Datei %1 . Daten sind in Datei %2").arg(target, data);
}

QString notFound(const QString& file) { return QStringLiteral("Datei %1 nicht gefunden").arg(file); }

// Removes a stale output; false when it is still there.
bool removeStale(const QString& file) { return !QFileInfo::exists(file) || QFile::remove(file); }

} // namespace


QString TRunController::NoProjectText() {
    return QStringLiteral("Es ist kein Projekt geöffnet. Öffnen Sie ein Projekt oder legen Sie mit „Neu…“ eines an.");
}

void TRunController::runCompiler(const QString& program, const QStringList& arguments, const QString& folder,
                                 Done done) {
    // Returns as soon as the start is requested; done is kept in compilerDone_ until compilerEnded
    // calls it. The compiler's output is discarded because the result is read from the listing
    // file, and with the null device as input a question from it meets end of file instead of
    // waiting.
    QProcess& process = compiler_->process();
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    compilerDone_ = std::move(done);
    compilerPath_ = program;
    // Cleared for each run, or the cancelling of an earlier one would make compilerEnded report
    // this one as cancelled too.
    compilerCancelled_ = false;
    if (hooks_.waitShow) hooks_.waitShow(QStringLiteral("Projekt wird compiliert - Bitte warten..."));
    // No time limit: the user ends a run that takes too long with "Abbruch".
    cancelPoll_.start();
    compiler_->start(program, arguments);
}

void TRunController::compilerEnded(bool startFailed) {
    cancelPoll_.stop();
    if (hooks_.waitHide) hooks_.waitHide();
    // The member is emptied before done is called, so done may start another compile, and a second
    // call for the same run stops at the next line.
    Done done = std::exchange(compilerDone_, nullptr);
    if (!done) return;
    // Checked before startFailed, so a run the user cancelled brings no error box.
    if (compilerCancelled_) return done(false);
    if (startFailed) {
        error(QStringLiteral("Fehler beim Starten von %1").arg(compilerPath_));
        return done(false);
    }
    // True means only that the compiler ran. Whether it succeeded is decided later by the listing
    // and the engine file.
    done(true);
}

// Checks, saves the work file, clears old outputs and starts the compiler; the rest follows in
// compiled and readListing. done is called once the outcome is known, often after this method has
// returned.
void TRunController::compile(int mode, Done done) {
    if (!projectOpen()) {
        error(NoProjectText());
        return done(false);
    }
    model_.SysMsgList.clear();
    // Taken before the save and put back after it, so writing the work file leaves the mark for
    // unsaved changes as it was.
    const bool changed = model_.ProjectChanged;
    // what this compile takes into the engine file, kept once it succeeded
    done = [this, settings = CompiledSettingsText(model_, settings_), done](bool ok) {
        // settings was taken when the compile began, so a setting changed while the compiler runs
        // is not recorded as compiled.
        if (ok) model_.CompiledSettings = settings;
        done(ok);
    };
    // a work file that cannot be written was said by the save (one box)
    if (!SaveProjectFile(model_, settings_, model_.ProjectFileName, SaveMode::WorkFile)) return done(false);
    model_.ProjectChanged = changed;
    const RunFiles files = ProjectRunFiles(model_, settings_);

    // Outputs of an earlier run never pass for this one's.
    for (const QString& stale : {files.listing(), files.actEngine(), files.actListing()})
        if (!removeStale(stale)) {
            error(creationFailed(stale, files.work()));
            return done(false);
        }

    // The separator is ensured here because the compiler names are appended directly and the
    // folder is also passed on as an argument.
    const QString programDir = settings_.ProgramDir.endsWith(u'/') ? settings_.ProgramDir
                                                                   : settings_.ProgramDir + u'/';
    const QString zeph = programDir + QStringLiteral("ZephCompile");
    const QString quintor = programDir + QStringLiteral("QuintorCompile");
    QStringList arguments;
    QString compiler;
    // ZephCompile is preferred and gets a leading "C", so its arguments are C, work file, program
    // folder. QuintorCompile gets only the last two.
    if (QFileInfo(zeph).isExecutable()) {
        compiler = zeph;
        arguments << QStringLiteral("C");
    } else if (QFileInfo(quintor).isExecutable()) {
        compiler = quintor;
    } else {
        error(QStringLiteral("Der Compiler %1 fehlt.").arg(zeph) + u'\n' + notFound(zeph));
        return done(false);
    }
    arguments << files.work() << programDir;
    // The lambda holds copies of mode, files and done, since compile has returned by the time the
    // compiler ends.
    runCompiler(compiler, arguments, files.dir, [this, mode, files, done](bool ran) {
        if (!ran) return done(false);
        compiled(mode, files, done);
    });
}

void TRunController::compiled(int mode, const RunFiles& files, Done done) {

    // The engine file: moved to the name the engine (or the central unit) is given.
    bool engineInPlace = false;
    // A missing engine file is not reported here: engineInPlace stays false and readListing turns
    // that into a failure.
    if (QFileInfo::exists(files.actEngine())) {
        const QString target = TransfersToCentral(model_) ? files.centralEngine() : files.pcEngine();
        // QFile::rename does not overwrite, so the engine file of an earlier compile has to go
        // first.
        const bool moved = removeStale(target) && QFile::rename(files.actEngine(), target);
        if (moved) {
            settings_.CurExeFile = target;
            RegisterCompiledProject(model_, settings_);
            engineInPlace = true;
        } else {
            error(creationFailed(target, files.actEngine()));
        }
    }
    QString listing = files.listing();
    // If the listing cannot be renamed but exists, it is read under its first name. If there is
    // none at all, opening it in readListing fails and names the expected file.
    if (!QFile::rename(files.actListing(), listing) && QFileInfo::exists(files.actListing()))
        listing = files.actListing();
    readListing(listing, engineInPlace, mode, std::move(done));
}

void TRunController::readListing(const QString& listing, bool engineInPlace, int mode, Done done) {
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly)) {
        error(notFound(listing));
        return done(false);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QStringList lines = fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())))
                            .split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // A final line break leaves an empty last entry after the split, which would show as a blank
    // message.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    bool success = false;
    for (int i = 0; i < lines.size(); ++i) {
        const ListingLineText shown = DisplayListingLine(lines[i]);
        model_.SysMsgList.add(shown.display);
        // Only the first line says whether the compile succeeded; the later ones are listed and
        // searched for syntax errors.
        if (i == 0) success = ListingReportsSuccess(lines[i]);
        // Without an object editor to open the line is only listed.
        if (!lines[i].startsWith(QLatin1String("SYNTAX ERROR")) || !hooks_.goToObj) continue;
        // The first syntax error whose object is found in the project opens the editor there and
        // ends the compile as failed, so the lines after it are not listed. An error with an
        // unknown object is only listed.
        const ListingErrorPlace place = ListingErrorFields(shown.line);
        QString object;
        // Project names are put in upper case for the comparison, but the editor is given the name
        // as the project spells it.
        for (int k = 0; k < model_.ObjList.count() && object.isEmpty(); ++k)
            if (upperDe(model_.ObjList.text(k)) == place.object) object = model_.ObjList.text(k);
        if (object.isEmpty()) continue;
        QString message = QStringLiteral("Syntaxfehler in Zeile: ") + place.text + shown.message;
        if (!place.exp.isEmpty()) message += QStringLiteral("- ") + QStringLiteral("Ausdruck") + QStringLiteral(": ") + place.exp;
        hooks_.goToObj(object, place.row, message);
        return done(false);
    }
    // A success without the engine file in place (none written, or not moved) fails.
    if (success && !engineInPlace) {
        model_.SysMsgList.add(notFound(QFileInfo(listing).dir().filePath(QLatin1String(kActEngineFile))));
        success = false;
    }
    // A syntax error that opened the editor has returned already, so the message list appears just
    // for the other failures.
    if (!success) {
        if (hooks_.showMessageList) hooks_.showMessageList();
        return done(false);
    }
    const QString created = QStringLiteral("Ausführungscode erfolgreich erstellt");
    // Mode 1 reports success at once. The other modes show the message and hold done back for the
    // configured pause.
    if (mode == 1) {
        if (hooks_.showPgmMessage) hooks_.showPgmMessage(created, 1, 25, true);
        return done(true);
    }
    if (hooks_.showPgmMessage) hooks_.showPgmMessage(created, 0, 20, true);
    // A negative pause counts as 0. With this as the context, the timer's call is dropped if the
    // controller is destroyed first.
    QTimer::singleShot(std::max(0, Pauses.afterTransferCompile), this, [done] { done(true); });
}

} // namespace quintor
