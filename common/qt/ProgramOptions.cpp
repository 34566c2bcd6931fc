/*
 * Handles the command line for programs built on QCommandLineParser, returning an exit status
 * instead of ending the process. A window program calls AnswerProgramInfo first and
 * ReadProgramOptions once its application object exists; both add the help option, but the first
 * does so only when it answers and the program is about to end.
 */
#include "common/qt/ProgramOptions.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string_view>

std::optional<int> ReadProgramOptions(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help = parser.addHelpOption();
    // parse only records faults, whereas process would print them and exit by itself.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return ProgramUsageFault(parser);
    }
    // --help-all, where the parser offers it, shows the same.
    if (parser.isSet(help) || (parser.optionNames().contains(QStringLiteral("help-all")))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> AnswerProgramInfo(QCommandLineParser& parser, int argc, char** argv, const QString& version) {
    enum class Asked { Nothing, Help, Version } asked = Asked::Nothing;
    // The first matching word decides, so "-v --help" prints the version. Words are compared
    // whole.
    for (int i = 1; i < argc && argv[i] && asked == Asked::Nothing; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word == "-h" || word == "--help" || word == "-?" || word == "--help-all") asked = Asked::Help;
        else if (word == "-v" || word == "--version") asked = Asked::Version;
    }
    if (asked == Asked::Nothing) return std::nullopt;
    // A core application names the program in the usage line; it needs no display.
    int count = argc;
    // QCoreApplication keeps a reference to count, so count is declared first and outlives it.
    std::optional<QCoreApplication> core;
    if (!QCoreApplication::instance()) core.emplace(count, argv);
    parser.addHelpOption();
    parser.addVersionOption();
    if (asked == Asked::Help)
        std::fputs(qPrintable(parser.helpText()), stdout);
    else
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(version));
    std::fflush(stdout);
    return 0;
}

int ProgramUsageFault(const QCommandLineParser& parser) {
    // Qt's usage line names the program as started ("Usage: build/bin/X [options] ...");
    // ours names it as the plain programs do ("usage: X [options] ...").
    const QString first = parser.helpText().section(u'\n', 0, 0);
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    // What follows the started name keeps its leading blank and can be appended directly to the
    // short name. If that name is not found in the line, only the program's name is written.
    const qsizetype at = started.isEmpty() ? -1 : first.indexOf(started);
    const QString synopsis = at < 0 ? QString() : first.mid(at + started.size());
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    std::fprintf(stderr, "usage: %s%s\n(--help lists the options)\n", qPrintable(name), qPrintable(synopsis));
    return 2;
}
