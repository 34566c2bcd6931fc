#include "common/qt/ProgramOptions.h"

#include <QCoreApplication>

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
    // Qt's usage line names the program as started ("Usage: build/bin/X [options] ...");
    // ours names it as the plain programs do ("usage: X [options] ...").
    const QString first = parser.helpText().section(u'\n', 0, 0);
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    const qsizetype at = started.isEmpty() ? -1 : first.indexOf(started);
    const QString synopsis = at < 0 ? QString() : first.mid(at + started.size());
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    std::fprintf(stderr, "usage: %s%s\n(--help lists the options)\n", qPrintable(name), qPrintable(synopsis));
    return 2;
}
