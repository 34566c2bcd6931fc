// Lumara, the visualisation client: Lumara [engine address[:port]] [--engine-file FILE]

#include "client/LumaraMainF.h"
#include "client/SingleInstance.h"
#include "client/model/ClientSettings.h"

#include "common/qt/ClientInstance.h"
#include "common/qt/EndSignals.h"
#include "common/qt/ProgramOptions.h"
#include "common/qt/QtTranslations.h"
#include "common/qt/SettingsStore.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace lumara;

int main(int argc, char* argv[]) {
    QCommandLineParser line;
    line.setApplicationDescription(QStringLiteral(
        "Lumara, the visualisation client: signs on to the engine at the address given, else (with "
        "\"Verbinden bei Programmstart\" in Konfiguration > Verbindung) at the configured one, 127.0.0.1:2110 "
        "when none is configured; an engine not there yet is signed on to by itself once it answers."));
    line.addPositionalArgument(QStringLiteral("ADDRESS[:PORT]"), QStringLiteral("the engine's address"),
                               QStringLiteral("[ADDRESS[:PORT]]"));
    const QCommandLineOption engineFile(
        QStringLiteral("engine-file"),
        QStringLiteral("the engine file of the project whose engine is expected at the address (the configuration "
                       "program's); another project's engine on this computer is not signed on to"),
        QStringLiteral("FILE"));
    line.addOption(engineFile);
    // answered without a display
    if (const std::optional<int> end =
            AnswerProgramInfo(line, argc, argv, QString::fromLatin1(kClientRelease)))
        return *end;
    QApplication app(argc, argv);
    InstallQtTranslations(app);
    if (const std::optional<int> end = ReadProgramOptions(line, QCoreApplication::arguments())) return *end;
    const QString address = line.positionalArguments().value(0);
    const QString expectedEngineFile = line.value(engineFile);
    const QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QApplication::setApplicationName(title);
    // one client per user and settings folder
    SingleInstance instance(ClientInstanceName(title));
    std::unique_ptr<TLumaraMainF> window;
    // the running client answered the request: what it did on standard error, and
    // the code that says it (0 raised, 3 follows, 4 refused)
    QObject::connect(
        &instance, &SingleInstance::otherRunning, &app, [&address](int code, const QString& reason) {
            const QString asked = address.isEmpty() ? QStringLiteral("die angegebene Zentrale") : address;
            QString line;
            if (code == SingleInstance::kFollows)
                line = QStringLiteral("Lumara: der laufende Lumara wechselt zu %1").arg(asked);
            else if (code == SingleInstance::kRefused)
                line = QStringLiteral("Lumara: der laufende Lumara bleibt bei seiner Zentrale, nicht %1: %2")
                           .arg(asked, reason);
            else
                line = QStringLiteral("Lumara: der laufende Lumara ist nach vorn geholt");
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            QCoreApplication::exit(code);
        });
    QObject::connect(&instance, &SingleInstance::alone, &app, [&app, &window, &instance, &address, &expectedEngineFile] {
        window = std::make_unique<TLumaraMainF>(QCoreApplication::applicationDirPath(), address);
        TLumaraMainF* main = window.get();
        main->expectEngineFile(expectedEngineFile);
        main->serveLaterStarts(instance);
        if (!main->libraryBound()) {
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(main, &TLumaraMainF::closed, &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        // SIGTERM (a session ending, kill, the configuration program's close
        // request at its end) and SIGINT close the window as the user would: the
        // client signs off and stores its settings, then the program ends.
        auto* endSignals = new TEndSignals(main);
        QObject::connect(endSignals, &TEndSignals::endRequested, main, [main](int) { main->close(); });
        main->show();
    });
    // a later start hands over what it was started with (the engine file as an
    // absolute path: its working folder is not ours)
    SingleInstance::Request request{address, expectedEngineFile.isEmpty()
                                                 ? QString()
                                                 : QFileInfo(expectedEngineFile).absoluteFilePath()};
    QTimer::singleShot(0, &instance, [&instance, request] { instance.probe(request); });
    return app.exec();
}
