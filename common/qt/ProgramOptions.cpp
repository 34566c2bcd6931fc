#include "common/qt/ProgramOptions.h"

#include <cstdio>

std::optional<int> ReadProgramOptions(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help = parser.addHelpOption();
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

int ProgramUsageFault(const QCommandLineParser& parser) {
    const QString help = parser.helpText();
    std::fprintf(stderr, "%s\n(--help lists the options)\n", qPrintable(help.section(u'\n', 0, 0)));
    return 2;
}
