// ZephCompile [--plain] [--stamp <text>] C <ProjDir>/Act_File.$$$ <ProgramDir>/
#include "common/qt/ProgramOptions.h"
#include "compiler/project/ProjectCompiler.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>
#include <string>

// The exit status is that of compileWorkFile once the command line is accepted. A command line
// that cannot be used ends with kFileFailure, so a caller has one set of statuses to handle.
int main(int argc, char** argv) {
    QCommandLineParser line;
    line.setApplicationDescription(QStringLiteral(
        "The project compiler: compiles the work file into the engine file Act_File.QVE beside it, "
        "with the listing Act_File.LST."));
    const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("writes the engine file unscrambled"));
    const QCommandLineOption stamp(QStringLiteral("stamp"), QStringLiteral("the compile stamp written"),
                                   QStringLiteral("text"));
    line.addOption(plain);
    line.addOption(stamp);
    line.addPositionalArgument(QStringLiteral("C"), QStringLiteral("the command: compile"));
    line.addPositionalArgument(QStringLiteral("WORKFILE"), QStringLiteral("<ProjDir>/Act_File.$$$"));
    line.addPositionalArgument(QStringLiteral("PROGRAMDIR"), QStringLiteral("<ProgramDir>/"));
    // Runs before the application object exists, hence the raw argc and argv. A value means the
    // call is answered and the program ends with it.
    if (const std::optional<int> end = AnswerProgramInfo(line, argc, argv, QStringLiteral("4.1 / 201204"))) return *end;
    QCoreApplication app(argc, argv);
    if (const std::optional<int> end = ReadProgramOptions(line, app.arguments()))
        return *end == 0 ? 0 : projectcompiler::kFileFailure;
    const QStringList words = line.positionalArguments();
    // The size is tested first, so words[0] and words[1] exist whenever they are read.
    if (words.size() < 2 || words[0] != QLatin1String("C")) {
        ProgramUsageFault(line);
        return projectcompiler::kFileFailure;
    }
    projectcompiler::CompileOptions options;
    options.plain = line.isSet(plain);
    // Without the option the stamp keeps the default of CompileOptions.
    if (line.isSet(stamp)) options.stamp = line.value(stamp).toStdString();
    std::string problem;
    // encodeName turns the path into the bytes the file system expects, which need not be UTF-8.
    const int status = projectcompiler::compileWorkFile(QFile::encodeName(words[1]).toStdString(), options, &problem);
    if (!problem.empty()) std::fputs(problem.c_str(), stderr);
    return status;
}
