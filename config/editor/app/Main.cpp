// Quintordesk: the configuration program.

#include "config/editor/Application.h"
#include "config/editor/EndOnSignal.h"
#include "config/editor/MainF.h"
#include "config/editor/ProgramBlock.h"
#include "config/editor/RunWiring.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "common/qt/ProgramOptions.h"
#include "common/qt/QtTranslations.h"

using namespace quintor;

int main(int argc, char** argv) {
    QCommandLineParser line;
    line.setApplicationDescription(QStringLiteral("Quintordesk, the configuration program."));
    // answered without a display
    if (const std::optional<int> end = AnswerProgramInfo(line, argc, argv, ReleaseText(projectModel()))) return *end;
    QuintordeskApplication app(argc, argv);
    InstallQtTranslations(app);
    if (const std::optional<int> end = ReadProgramOptions(line, QCoreApplication::arguments())) return *end;
    app.setQuitOnLastWindowClosed(false);
    ProgramSettings settings;
    QuintordeskProgram program(projectModel(), settings, &app);
    // A faulty macro line of a compile opens the object editor at that line.
    TRunController* run =
        WireRunController(program, settings, [&program](const QString& object, int line, const QString& message) {
            program.GoToObj(object, line, message);
        });
    // SIGTERM and SIGINT: unsaved changes to the automatic backup, the started programs
    // stopped, the window closed without a question.
    EndOnSignals(program, settings, *run, &app);
    QObject::connect(program.MainF.get(), &TMainF::closed, &app, &QApplication::quit);
    return app.exec();
}
