/*
 * Searches, cuts, changes and splits texts byte by byte, and looks up entries in separated lists.
 * Several copying functions build a string and pass it to the in-place function for the same job,
 * so a change there shows in both. Positions are int for callers and size_t inside: negative
 * starts are clamped before the cast, and npos is turned into -1 or an empty result. Nothing is
 * kept between calls.
 */
#include "common/TextUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Lets sizes be compared with int positions without mixing signed and unsigned; a text must be no
// longer than an int can hold.
int Len(std::string_view s) {
    return static_cast<int>(s.size());
}

} // namespace

// --- Searching and testing ---------------------------------------------------

int CStrFindChar(std::string_view text, char c, int start) {
    if (start < 0) start = 0;
    if (start >= Len(text)) return -1;
    const auto pos = text.find(c, static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CStrFindFrom(int start, std::string_view text, std::string_view needle) {
    if (start < 0) start = 0;
    // A start equal to the length is let through, unlike in CStrFindChar, because an empty needle
    // is found there: start 3 in "abc" gives 3.
    if (start > Len(text)) return -1;
    const auto pos = text.find(needle, static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CStrFind(std::string_view text, std::string_view needle) {
    return CStrFindFrom(0, text, needle);
}

bool CStrEqualAt(std::string_view a, std::string_view b, int pos, int count) {
    if (pos < 0 || count < 0) return false;
    // Added as long so that, where long is wider than int, a large pos plus count does not
    // overflow.
    const long end = static_cast<long>(pos) + count;
    if (Len(a) < end || Len(b) < end) return false;
    return a.substr(pos, count) == b.substr(pos, count);
}

int CStrCountChar(std::string_view text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// --- Cutting and copying -------------------------------------------------------

std::string CStrLeft(std::string_view text, unsigned n) {
    return std::string(text.substr(0, n));
}

std::string CStrRight(std::string_view text, unsigned n) {
    // Without this check size() - n would wrap around for an n longer than the text.
    if (n >= text.size()) return std::string(text);
    return std::string(text.substr(text.size() - n));
}

std::string CStrMid(std::string_view text, int pos, int n) {
    if (pos < 0) pos = 0;
    if (n <= 0 || pos >= Len(text)) return {};
    return std::string(text.substr(pos, static_cast<size_t>(n)));
}

int CStrMidToBuf(std::span<char> buf, std::string_view text, int pos, int n) {
    if (pos < 0) pos = 0;
    if (buf.empty() || n <= 0 || pos >= Len(text)) return 0;
    // The whole requested piece and its terminator must fit, as callers size
    // the buffer for n.
    if (buf.size() < static_cast<size_t>(n) + 1) return 0;
    // The piece may be shorter than n: pos 3 and n 5 in "abcde" copy 2 characters and return 2,
    // although buf must have room for 6.
    const auto piece = text.substr(pos, static_cast<size_t>(n));
    std::memcpy(buf.data(), piece.data(), piece.size());
    buf[piece.size()] = '\0';
    return static_cast<int>(piece.size());
}

void CStrMidInto(std::string_view text, std::string& out, int pos, int n) {
    out = CStrMid(text, pos, n);
}

std::string CStrReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    StrReplaceAll(out, from, to);
    return out;
}

// --- Case, replacement and trimming -------------------------------------------------

std::string& CStrUpper(std::string& text) {
    for (char& c : text)
        c = CharUpperDe(c);
    return text;
}

std::string& CStrLower(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

std::string& CStrReplaceChar(std::string& text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

int CStrReverse(std::string& text) {
    std::reverse(text.begin(), text.end());
    return Len(text);
}

std::string& CStrTrimLeft(std::string& text) {
    // For an empty or all-blank text the search gives npos; min turns that into the size, so the
    // whole text goes.
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

std::string& CStrTrimRight(std::string& text) {
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string& CStrTrim(std::string& text) {
    return CStrTrimRight(CStrTrimLeft(text));
}

// --- String functions ----------------------------------------------------------------

std::string StrUpperDe(std::string_view text) {
    return Cp1252Upper(text);
}

// The same search as CStrFindChar with start and c in the other order; char and int convert into
// each other, so swapped arguments still compile.
int StrFindChar(std::string_view text, int start, char c) {
    return CStrFindChar(text, c, start);
}

std::string StrReplaceChar(std::string_view text, char from, char to) {
    std::string out(text);
    CStrReplaceChar(out, from, to);
    return out;
}

void StrReplaceCharInPlace(std::string& text, char from, char to) {
    CStrReplaceChar(text, from, to);
}

void StrReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty from would match at every position and the loop would never end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Stepping over the inserted text lets to contain from: replacing "a" by "aa" in "aba"
        // gives "aabaa" and stops.
        pos += to.size();
    }
}

void StrReverse(std::string& text) {
    std::reverse(text.begin(), text.end());
}

std::string StrTrimLeft(std::string_view text) {
    std::string out(text);
    // The call returns a reference to the local out; the by-value return type copies it before out
    // is destroyed.
    return CStrTrimLeft(out);
}

std::string StrTrimRight(std::string_view text) {
    std::string out(text);
    return CStrTrimRight(out);
}

std::string StrTrim(std::string_view text) {
    std::string out(text);
    return CStrTrim(out);
}

std::string StrFromSemicolon(std::string_view text) {
    const auto pos = text.find(';');
    // Only the first ';' is tested for being last: "a;" gives nothing, but "a;;" gives ";;".
    if (pos == std::string_view::npos || pos + 1 == text.size()) return {};
    return std::string(text.substr(pos));
}

// Skips n - 1 separators and takes what stands before the next one. In "a;;c" field 2 is empty,
// and so is the missing field 5; the caller cannot tell them apart.
std::string StrField(std::string_view text, int n, char sep) {
    size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const auto pos = text.find(sep, start);
        if (pos == std::string_view::npos) return {};
        start = pos + 1;
    }
    const auto end = text.find(sep, start);
    return std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int CStrField(std::string& out, int maxLen, int n, std::string_view text, char sep) {
    // Cleared first so that every early return leaves out empty; text must therefore not point
    // into out.
    out.clear();
    std::string_view field = text;
    if (n >= 1) {
        size_t start = 0;
        for (int k = 1; k < n; ++k) {
            const auto pos = text.find(sep, start);
            if (pos == std::string_view::npos) return 0;
            start = pos + 1;
        }
        const auto end = text.find(sep, start);
        field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    // With maxLen 3 the field "abcd" gives -4, which tells the caller the room it needs.
    if (Len(field) > maxLen) return -Len(field);
    out.assign(field);
    return Len(field);
}

// The key must bring its own '=', as none is added or skipped: "b=" in "a=1;b=2" with ';' gives
// "2", while "b" gives "=2".
std::string StrKeyValue(std::string_view key, std::string_view list, char endChar) {
    if (key.empty()) return {};
    auto pos = list.find(key);
    if (pos == std::string_view::npos) return {};
    size_t start = 0;
    if (pos == 0) {
        start = key.size();
    } else {
        // Searching for endChar and key together passes over hits inside longer keys: in
        // "ab=1;b=2" the key "b=" is matched at ";b=", not within "ab=".
        std::string bounded(1, endChar);
        bounded.append(key);
        pos = list.find(bounded);
        if (pos == std::string_view::npos) return {};
        start = pos + bounded.size();
    }
    const auto end = list.find(endChar, start);
    return std::string(
        list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string StrExtractKeyValue(std::string_view key, std::string& list, std::string_view sep) {
    if (key.empty() || sep.empty()) return {};
    const char s = sep.front();
    const auto pos = list.find(key);
    if (pos == std::string::npos) return {};
    // A first hit inside another key ends the search here, unlike in StrKeyValue: "b=" in
    // "ab=1;b=2" gives nothing.
    if (pos > 0 && list[pos - 1] != s && list[pos - 1] != ' ') return {};
    const size_t valueStart = pos + key.size();
    const auto end = list.find(s, valueStart);
    if (end == std::string::npos) {
        std::string value = list.substr(valueStart);
        list.erase(pos);
        return value;
    }
    std::string value = list.substr(valueStart, end - valueStart);
    // Removes key, value and the separator behind it: taking "b=" from "a=1;b=2;c=3" erases 4
    // characters at 4 and leaves "a=1;c=3".
    list.erase(pos, end + 1 - pos);
    return value;
}

// --- Small helpers -------------------------------------------------------------------

bool PathExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing, so a path that
    // cannot be examined counts as missing.
    return !path.empty() && std::filesystem::exists(path, ec);
}

std::string BoolText(bool value) {
    return value ? "WAHR" : "FALSCH";
}

bool IsTrueText(std::string_view text) {
    return text == "WAHR";
}

std::string WeekdayName(int day) {
    if (day < 0 || day > 6) return {};
    return std::string(kWeekdayNames[day]);
}

int FindListEntry(std::string_view listText, int number, std::string_view tag) {
    std::string key = std::to_string(number);
    key.append(tag);
    size_t pos = 0;
    while ((pos = listText.find(key, pos)) != std::string_view::npos) {
        // The character in front decides, or number 1 would match inside 11: in "11Z:x;1Z:y" the
        // hit at 1 is rejected and the one at 6 gives 9.
        if (pos == 0 || listText[pos - 1] == ';') return static_cast<int>(pos + key.size());
        ++pos;
    }
    return -1;
}

std::string ListItemNames(std::string_view listText) {
    std::string out;
    // Each number is searched from the start of the text, so names come out in number order:
    // "2Z:an;1Z:aus;" gives "aus;an;".
    for (int k = 1;; ++k) {
        const int start = FindListEntry(listText, k, "Z:");
        if (start < 0) break;
        const auto end = listText.find(';', static_cast<size_t>(start));
        // An item without a closing ';' is left out, but a higher number may stand earlier in the
        // text, so counting goes on.
        if (end == std::string_view::npos) continue;
        out.append(listText.substr(start, end + 1 - start));
    }
    return out;
}
