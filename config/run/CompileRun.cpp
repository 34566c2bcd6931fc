// TRunController::CompileProject: work file, compiler, engine file, listing.
#include "config/run/ListingText.h"
#include "config/run/RunController.h"
#include "config/run/RunFiles.h"

#include "common/qt/QtCp1252.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <string>
#include <vector>

namespace {

QString creationFailed(const QString& target, const QString& data) {
    return QStringLiteral("Fehler beim Erstellen der Datei %1 . Daten sind in Datei %2").arg(target, data);
}

QString notFound(const QString& file) { return QStringLiteral("Datei %1 nicht gefunden").arg(file); }

// Removes a stale output; false when it is still there.
bool removeStale(const QString& file) { return !QFileInfo::exists(file) || QFile::remove(file); }

} // namespace


bool TRunController::runCompiler(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess compiler;
    compiler.setProgram(program);
    compiler.setArguments(arguments);
    compiler.setWorkingDirectory(folder);
    compiler.setStandardInputFile(QProcess::nullDevice());
    compiler.setStandardOutputFile(QProcess::nullDevice());
    compiler.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    bool cancelled = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (hooks_.waitCancelled && hooks_.waitCancelled()) {
            cancelled = true;
            compiler.kill();
        }
    });
    QObject::connect(&compiler, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&compiler, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    if (hooks_.waitShow) hooks_.waitShow(QStringLiteral("Projekt wird compiliert - Bitte warten..."));
    compiler.start();
    poll.start();
    // No time limit: the user ends a wait that takes too long with "Abbruch".
    if (compiler.state() != QProcess::NotRunning || compiler.error() != QProcess::FailedToStart) loop.exec();
    poll.stop();
    if (compiler.state() != QProcess::NotRunning) {
        compiler.kill();
        compiler.waitForFinished(2000);
    }
    if (hooks_.waitHide) hooks_.waitHide();
    if (cancelled) return false;
    if (compiler.error() == QProcess::FailedToStart) {
        error(QStringLiteral("Fehler beim Starten von %1").arg(program));
        return false;
    }
    return true;
}

bool TRunController::compile(int mode) {
    model_.SysMsgList.clear();
    const bool changed = model_.ProjectChanged;
    if (!SaveProjectFile(model_, settings_, model_.ProjectFileName, SaveMode::WorkFile)) {
        error(QStringLiteral("Fehler beim Speichern der Datei.") + QStringLiteral(" Bearbeitung abgebrochen."));
        return false;
    }
    model_.ProjectChanged = changed;
    const RunFiles files = ProjectRunFiles(model_, settings_);

    // Outputs of an earlier run never pass for this one's.
    for (const QString& stale : {files.listing(), files.actEngine(), files.actListing()})
        if (!removeStale(stale)) {
            error(creationFailed(stale, files.work()));
            return false;
        }

    const QString programDir = settings_.ProgramDir.endsWith(u'/') ? settings_.ProgramDir
                                                                   : settings_.ProgramDir + u'/';
    const QString zeph = programDir + QStringLiteral("ZephCompile");
    const QString quintor = programDir + QStringLiteral("QuintorCompile");
    QStringList arguments;
    QString compiler;
    if (QFileInfo(zeph).isExecutable()) {
        compiler = zeph;
        arguments << QStringLiteral("C");
    } else if (QFileInfo(quintor).isExecutable()) {
        compiler = quintor;
    } else {
        error(QStringLiteral("Der Compiler %1 fehlt.").arg(zeph) + u'\n' + notFound(zeph));
        return false;
    }
    arguments << files.work() << programDir;
    if (!runCompiler(compiler, arguments, files.dir)) return false;

    // The engine file: moved to the name the engine (or the central unit) is given.
    bool engineInPlace = false;
    if (QFileInfo::exists(files.actEngine())) {
        const QString target = TransfersToCentral(model_) ? files.centralEngine() : files.pcEngine();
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
    if (!QFile::rename(files.actListing(), listing) && QFileInfo::exists(files.actListing()))
        listing = files.actListing();
    return readListing(listing, engineInPlace, mode);
}

bool TRunController::readListing(const QString& listing, bool engineInPlace, int mode) {
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly)) {
        error(notFound(listing));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QStringList lines = fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())))
                            .split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    bool success = false;
    for (int i = 0; i < lines.size(); ++i) {
        const ListingLineText shown = DisplayListingLine(lines[i]);
        model_.SysMsgList.add(shown.display);
        if (i == 0) success = ListingReportsSuccess(lines[i]);
        // Without an object editor to open the line is only listed.
        if (!lines[i].startsWith(QLatin1String("SYNTAX ERROR")) || !hooks_.goToObj) continue;
        const ListingErrorPlace place = ListingErrorFields(shown.line);
        QString object;
        for (int k = 0; k < model_.ObjList.count() && object.isEmpty(); ++k)
            if (model_.ObjList.text(k).toUpper() == place.object) object = model_.ObjList.text(k);
        if (object.isEmpty()) continue;
        QString message = QStringLiteral("Syntaxfehler in Zeile: ") + place.text + shown.message;
        if (!place.exp.isEmpty()) message += QStringLiteral("- ") + QStringLiteral("Ausdruck") + QStringLiteral(": ") + place.exp;
        hooks_.goToObj(object, place.row, message);
        return false;
    }
    // A success without the engine file in place (none written, or not moved) fails.
    if (success && !engineInPlace) {
        model_.SysMsgList.add(notFound(QFileInfo(listing).dir().filePath(QLatin1String(kActEngineFile))));
        success = false;
    }
    if (!success) {
        if (hooks_.showMessageList) hooks_.showMessageList();
        return false;
    }
    const QString done = QStringLiteral("Ausführungscode erfolgreich erstellt");
    if (mode == 1) {
        if (hooks_.showPgmMessage) hooks_.showPgmMessage(done, 1, 25, true);
    } else {
        if (hooks_.showPgmMessage) hooks_.showPgmMessage(done, 0, 20, true);
        PauseWithEvents(Pauses.afterTransferCompile);
    }
    return true;
}
