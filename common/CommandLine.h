// The command line of the plain C++ programs, on getopt_long: long options
// "--name VALUE" or "--name=VALUE" and flags "--name", each possibly repeated,
// the words between them in order, "--help" (or "-h"), which lists the options,
// and "--version", which prints the program's name and version. A word "--" ends
// the options.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The release of the suite's console programs that have no version of their own.
inline constexpr const char* kSuiteRelease = "4.1 / 201204";

struct TCommandOption {
    // WholeNumber: the value is "[+|-]digits" within 64 bits, white space around
    // it allowed (common/NumberParse.h); Parse refuses any other text as a fault.
    enum TKind { Text, WholeNumber };
    std::string Name;      // without "--"
    std::string ValueName; // empty: a flag without a value
    std::string Help;
    TKind Kind = Text;
};

class TCommandLine {
public:
    // synopsis: what follows the program's name in the usage line, e.g.
    // "[OPTION]... FILE"; about: what the program does, one line.
    TCommandLine(std::string program, std::string synopsis, std::string about, std::vector<TCommandOption> options);
    // The version "--version" prints after the program's name (default kSuiteRelease).
    void SetVersion(std::string version) { version_ = std::move(version); }

    enum class TParse { Run, Help, Fault };
    // Help: the help text (or, for --version, "<program> <version>") went to standard output. Fault (an unknown option, a
    // missing value, a WholeNumber option's value that is no whole number): the
    // fault and the usage line went to standard error.
    TParse Parse(int argc, char** argv);
    // The exit status the program ends with after Help (0) or Fault (2).
    static int ExitStatus(TParse parse) { return parse == TParse::Help ? 0 : 2; }

    bool Has(const std::string& name) const;
    // The last value given for --name; def when none.
    std::string Value(const std::string& name, const std::string& def = {}) const;
    // The last value given for --name as a whole number; def when none (or,
    // for an option not declared WholeNumber, when its value is no whole number).
    long long Number(const std::string& name, long long def) const;
    // Every value given for --name, in order.
    std::vector<std::string> All(const std::string& name) const;
    // The options given and their values, in order.
    const std::vector<std::pair<std::string, std::string>>& Given() const { return given_; }
    const std::vector<std::string>& Words() const { return words_; }

    // "usage: program synopsis".
    std::string Usage() const;
    std::string HelpText() const;
    // Writes the usage line to standard error; returns ExitStatus(Fault), so a
    // program refusing its words can return UsageFault().
    int UsageFault() const;

private:
    std::string program_, synopsis_, about_;
    std::string version_ = kSuiteRelease;
    std::vector<TCommandOption> options_;
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> words_;
};
