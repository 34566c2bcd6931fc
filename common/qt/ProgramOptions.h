// The command line of the Qt programs, on QCommandLineParser: the parser gets the
// help option here. --help writes the help to standard output; an unknown option
// or a missing value writes the fault and the usage line to standard error. Window
// programs answer --help and --version before they need a display
// (AnswerProgramInfo).
#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// Reads arguments (the program's name first) into parser. Empty to go on, else
// the exit status: 0 after --help, 2 after a fault.
std::optional<int> ReadProgramOptions(QCommandLineParser& parser, const QStringList& arguments);

// Window programs, before their QApplication exists (which needs a display):
// --help (-h, -?, --help-all) and --version (-v) anywhere before "--" are answered
// on standard output ("<name> <version>" for the version), with exit status 0.
// Empty when the line asks neither; the parser is then untouched and is read with
// ReadProgramOptions once the QApplication exists.
std::optional<int> AnswerProgramInfo(QCommandLineParser& parser, int argc, char** argv, const QString& version);

// Writes "usage: " with the program's name and synopsis to standard error; the
// exit status 2, so a program refusing its positional arguments can return
// ProgramUsageFault(parser).
int ProgramUsageFault(const QCommandLineParser& parser);
