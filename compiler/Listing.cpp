/*
 * Formats errors, warnings and infos into finished lines and joins them under a result line. Macro
 * and project errors both pass through countError(), which counts them and decides whether a line
 * is still written; warnings and infos bypass it. Names and texts go through listingField() first,
 * so that a ';' inside one cannot end its field early.
 */
#include "compiler/Listing.h"

namespace compiler {

bool colonForm(int code) {
    return code == 209 || (code >= 250 && code <= 266 && code != 256) || code == 999;
}

std::string listingField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The unsigned value keeps Windows-1252 letters above 127 out of the control-character
        // test; as negative chars they would count as below 32 and turn into blanks.
        const auto u = static_cast<unsigned char>(c);
        out += c == ';' ? ',' : (u < 32 || u == 127) ? ' ' : c;
    }
    return out;
}

// Goes on counting past the limit, so the "FEHLER" line gives the full number: of 205 errors 200
// are written, the 201st adds the 998 line and the last four leave no trace but the count.
bool Listing::countError() {
    ++errors_;
    if (errors_ <= kMaxErrors) return true;
    if (!suppressed_) {
        suppressed_ = true;
        // The literal is split because 'c' is a hex digit and would be read as part of the \xFC
        // escape.
        lines_.push_back("ERROR 998;TEXT:weitere Fehler unterdr\xFC"
                         "ckt;");
    }
    return false;
}

void Listing::macro(std::string_view object, const Diagnostic& d) {
    if (d.warning)
        macroWarning(d.code, object, d.row, d.text);
    else
        macroError(d.code, object, d.row, d.text, d.exp);
}

void Listing::macroError(int code, std::string_view object, int row, std::string_view text,
                         std::string_view exp) {
    if (!countError()) return;
    lines_.push_back("SYNTAX ERROR" + std::string(colonForm(code) ? ":" : " ") + std::to_string(code) +
                     ";OBJECT:" + listingField(object) + ";ROW:" + std::to_string(row) +
                     ";TEXT:" + listingField(text) + ";EXP:" + listingField(exp) + ";");
}

void Listing::macroWarning(int code, std::string_view object, int row, std::string_view text) {
    lines_.push_back("WARNUNG " + std::to_string(code) + ";OBJECT:" + listingField(object) +
                     ";ROW:" + std::to_string(row) + ";TEXT:" + listingField(text) + ";");
}

void Listing::warning(int code, std::string_view text) {
    lines_.push_back("WARNUNG " + std::to_string(code) + ";TEXT:" + listingField(text) + ";");
}

void Listing::error(int code, std::string_view message) {
    if (!countError()) return;
    lines_.push_back("ERROR " + std::to_string(code) + ";TEXT:" + listingField(message) + ";");
}

void Listing::info(std::string_view text) {
    infos_.push_back("INFO;TEXT:" + listingField(text) + ";");
}

std::string Listing::text() const {
    std::string out = errors_ == 0 ? "SUCCESS\r\n" : "FEHLER: " + std::to_string(errors_) + " Fehler\r\n";
    // Infos are kept apart from the other lines, so info() may be called before it is known
    // whether an error follows.
    if (errors_ == 0)
        for (const std::string& l : infos_)
            out += l + "\r\n";
    for (const std::string& l : lines_)
        out += l + "\r\n";
    return out;
}

} // namespace compiler
