/*
 * Turns argv into two ordered lists, the options given with their values and the plain words, and
 * answers queries from them. Parse() fills both lists and has to run before the queries; it prints
 * help, version and fault messages itself and tells the caller by its result whether to go on. The
 * help text is built from the same option list that drives the parsing.
 */
#include "common/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

#include "common/NumberParse.h"

TCommandLine::TCommandLine(std::string program, std::string synopsis, std::string about,
                           std::vector<TCommandOption> options)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), about_(std::move(about)),
      options_(std::move(options)) {}

TCommandLine::TParse TCommandLine::Parse(int argc, char** argv) {
    given_.clear();
    words_.clear();
    std::vector<option> table;
    // The entries point into the names held by options_, so that list must stay unchanged during
    // the loop. A null flag and the value 0 make getopt_long return 0 and name the option through
    // index alone.
    for (const TCommandOption& o : options_)
        table.push_back({o.Name.c_str(), o.ValueName.empty() ? no_argument : required_argument, nullptr, 0});
    const int help = static_cast<int>(table.size());
    table.push_back({"help", no_argument, nullptr, 0});
    const int version = static_cast<int>(table.size());
    table.push_back({"version", no_argument, nullptr, 0});
    // getopt_long finds the end of the table by this zeroed entry.
    table.push_back({nullptr, 0, nullptr, 0});
    // '-' first: words come back in order as option 1, so options and words mix.
    // ':' : a missing value is told apart from an unknown option.
    opterr = 0;
    optind = 0; // getopt_long starts afresh (a test parses more than once)
    for (;;) {
        int index = -1;
        const int c = getopt_long(argc, argv, "-:h", table.data(), &index);
        if (c == -1) break;
        if (c == 1) {
            words_.emplace_back(optarg);
        } else if (c == 'h' || (c == 0 && index == help)) {
            // Parsing ends at the first help request: "--help --bogus" shows the help, while
            // "--bogus --help" is a fault.
            std::fputs(HelpText().c_str(), stdout);
            return TParse::Help;
        } else if (c == 0 && index == version) {
            std::printf("%s %s\n", program_.c_str(), version_.c_str());
            return TParse::Help;
        } else if (c == 0) {
            // The table starts with options_ in the same order, and the two entries after them are
            // handled above, so index fits options_ here.
            const TCommandOption& o = options_[static_cast<std::size_t>(index)];
            // optarg is null for a flag, and a std::string must not be built from that.
            const std::string value = o.ValueName.empty() ? std::string() : std::string(optarg);
            if (o.Kind == TCommandOption::WholeNumber && !ParseInteger(value)) {
                std::fprintf(stderr, "%s: --%s: not a whole number: %s\n", program_.c_str(), o.Name.c_str(),
                             value.c_str());
                UsageFault();
                return TParse::Fault;
            }
            // Stores the declared name, since getopt_long also accepts a unique abbreviation; a
            // lookup by the full name still finds it.
            given_.emplace_back(o.Name, value);
        } else {
            // After a long option optind already stands past the word at fault. An ambiguous
            // abbreviation ends up here as well and is reported as unknown.
            const char* word = argv[optind - 1];
            std::fprintf(stderr, "%s: %s: %s\n", program_.c_str(),
                         c == ':' ? "missing value for" : "unknown option", word);
            UsageFault();
            return TParse::Fault;
        }
    }
    for (int i = optind; i < argc; ++i) words_.emplace_back(argv[i]); // after "--"
    return TParse::Run;
}

bool TCommandLine::Has(const std::string& name) const {
    for (const auto& [n, v] : given_)
        if (n == name) return true;
    return false;
}

// Later entries overwrite earlier ones, so "--n 1 --n 2" yields "2". A flag that was given yields
// an empty string, not def; Has() is the way to test for it.
std::string TCommandLine::Value(const std::string& name, const std::string& def) const {
    std::string value = def;
    for (const auto& [n, v] : given_)
        if (n == name) value = v;
    return value;
}

long long TCommandLine::Number(const std::string& name, long long def) const {
    return Has(name) ? ParseInteger(Value(name)).value_or(def) : def;
}

// A flag given twice yields two empty strings, so the size tells how often it was given.
std::vector<std::string> TCommandLine::All(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : given_)
        if (n == name) values.push_back(v);
    return values;
}

std::string TCommandLine::Usage() const {
    return "usage: " + program_ + (synopsis_.empty() ? "" : " " + synopsis_);
}

std::string TCommandLine::HelpText() const {
    std::string text = Usage() + "\n";
    if (!about_.empty()) text += about_ + "\n";
    text += "\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TCommandOption& o : options_)
        rows.emplace_back("--" + o.Name + (o.ValueName.empty() ? "" : " " + o.ValueName), o.Help);
    rows.emplace_back("-h, --help", "show this help and end");
    rows.emplace_back("--version", "show the program's version and end");
    // The widest left column sets the width, so the subtraction below cannot wrap. With only the
    // two built-in rows it is 10, and "--version" with its 9 characters gets 3 spaces.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    for (const auto& [left, help] : rows)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    return text;
}

int TCommandLine::UsageFault() const {
    std::fprintf(stderr, "%s\n(--help lists the options)\n", Usage().c_str());
    return ExitStatus(TParse::Fault);
}
