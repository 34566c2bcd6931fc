#pragma once
// The compiler's listing: line 1 "SUCCESS" or "FEHLER: <n> Fehler", then the info line of a
// success and the warning and error lines in the order they were reported. Fields end with ';'.
//
//   WARNUNG <code>;OBJECT:<NAME>;ROW:<r>;TEXT:<statement>;
//   SYNTAX ERROR <code>;OBJECT:<NAME>;ROW:<r>;TEXT:<statement>;EXP:<part>;
//   SYNTAX ERROR:<code>;...           (209, 250-255, 257-266, 999)
//   ERROR <code>;TEXT:<message>;      (project and file errors)
//
// Texts are Windows-1252; ';' in a field becomes ',', control characters become blanks.

#include <string>
#include <string_view>
#include <vector>

namespace compiler {

// A macro error or warning of one statement line.
struct Diagnostic {
    int code = 0;
    bool warning = false;
    int row = 0;      // typed-line number, 0 for menu and generated lines
    std::string text; // the trimmed statement
    std::string exp;  // the faulty part (errors)
};

// True for the codes written "SYNTAX ERROR:<code>".
bool colonForm(int code);

class Listing {
public:
    // Errors after this many are dropped for one line "ERROR 998".
    static constexpr int kMaxErrors = 200;

    void macro(std::string_view object, const Diagnostic& d);
    void macroError(int code, std::string_view object, int row, std::string_view text, std::string_view exp);
    void macroWarning(int code, std::string_view object, int row, std::string_view text);
    // "WARNUNG <code>;TEXT:<text>;" for warnings not tied to a statement.
    void warning(int code, std::string_view text);
    // "ERROR <code>;TEXT:<message>;"
    void error(int code, std::string_view message);
    void info(std::string_view text);

    int errorCount() const { return errors_; }
    bool ok() const { return errors_ == 0; }
    // The whole listing, lines ended by "\r\n".
    std::string text() const;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    bool countError();
    std::vector<std::string> lines_;
    std::vector<std::string> infos_;
    int errors_ = 0;
    bool suppressed_ = false;
};

// A field value as the listing carries it.
std::string listingField(std::string_view text);

} // namespace compiler
