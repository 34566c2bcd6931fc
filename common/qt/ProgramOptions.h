// The command line of the Qt programs, on QCommandLineParser: the parser gets the
// help option here. --help writes the help to standard output; an unknown option
// or a missing value writes the fault and the usage line to standard error.
#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// Reads arguments (the program's name first) into parser. Empty to go on, else
// the exit status: 0 after --help, 2 after a fault.
std::optional<int> ReadProgramOptions(QCommandLineParser& parser, const QStringList& arguments);

// Writes "usage: " with the program's name and synopsis to standard error; the
// exit status 2, so a program refusing its positional arguments can return
// ProgramUsageFault(parser).
int ProgramUsageFault(const QCommandLineParser& parser);
