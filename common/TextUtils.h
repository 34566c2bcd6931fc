// Text functions of the engine: searching, cutting, case, trimming, separator
// fields and key=value lookups on Windows-1252 texts.
//
// Positions are 0-based; a search that finds nothing gives -1. Field numbers
// are 1-based. A blank is the space character only. Texts are compared byte by
// byte. The CStr functions keep the engine's historical names; where they once
// returned a null text for "nothing", they now return an empty string.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/Cp1252.h" // CharUpperDe

// --- Searching and testing ---------------------------------------------------

// First occurrence of c at or after start (a negative start counts as 0).
int CStrFindChar(std::string_view text, char c, int start);
// First occurrence of needle at or after start; an empty needle is found at start.
int CStrFindFrom(int start, std::string_view text, std::string_view needle);
int CStrFind(std::string_view text, std::string_view needle);
// True when a and b hold the same count characters from pos (both long enough).
bool CStrEqualAt(std::string_view a, std::string_view b, int pos, int count);
int CStrCountChar(std::string_view text, char c);

// --- Cutting and copying -------------------------------------------------------

std::string CStrLeft(std::string_view text, unsigned n);
std::string CStrRight(std::string_view text, unsigned n);
// n characters from pos; a negative pos counts as 0, n is cut to what is left.
std::string CStrMid(std::string_view text, int pos, int n);
// Copies CStrMid(text, pos, n) and a terminating zero into buf. Returns the
// number of characters copied; 0 with buf untouched when nothing is left or the
// piece and its terminator do not fit.
int CStrMidToBuf(std::span<char> buf, std::string_view text, int pos, int n);
// out := CStrMid(text, pos, n).
void CStrMidInto(std::string_view text, std::string& out, int pos, int n);
// Copy with every occurrence of from replaced by to; replaced text is not
// scanned again; an empty from gives a plain copy.
std::string CStrReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// --- Case, replacement and trimming, in place -------------------------------------

std::string& CStrUpper(std::string& text); // CharUpperDe
std::string& CStrLower(std::string& text); // A-Z only
std::string& CStrReplaceChar(std::string& text, char from, char to);
int CStrReverse(std::string& text); // returns the length
std::string& CStrTrimLeft(std::string& text);
std::string& CStrTrimRight(std::string& text);
std::string& CStrTrim(std::string& text);

// --- String functions (copies unless "in place") ---------------------------------

std::string StrUpperDe(std::string_view text);
// First occurrence of c at or after start; -1 when none or start is out of range.
int StrFindChar(std::string_view text, int start, char c);
std::string StrReplaceChar(std::string_view text, char from, char to);
void StrReplaceCharInPlace(std::string& text, char from, char to);
// In place; scanning goes on after each inserted text; an empty from changes nothing.
void StrReplaceAll(std::string& text, std::string_view from, std::string_view to);
void StrReverse(std::string& text);
std::string StrTrimLeft(std::string_view text);
std::string StrTrimRight(std::string_view text);
std::string StrTrim(std::string_view text);
// From the first ';' (inclusive) to the end; empty when there is none or it is last.
std::string StrFromSemicolon(std::string_view text);

// Field n (1-based; below 1 counts as 1) of a text split at sep; empty for an
// empty or missing field.
std::string StrField(std::string_view text, int n, char sep);

// Field n of text split at sep into out, limited to maxLen characters.
// Returns the field's length; the negative length (out empty) when it is longer
// than maxLen; 0 (out empty) when the text has fewer than n fields. A field
// number below 1 takes the whole text.
int CStrField(std::string& out, int maxLen, int n, std::string_view text, char sep);

// Value of key in a list of key=value entries ended by endChar: the key counts at
// the start of the list or right after an endChar; the value runs to the next
// endChar or the end. Empty when the key is missing.
std::string StrKeyValue(std::string_view key, std::string_view list, char endChar);

// Takes key and its value out of list (separator: the first character of sep).
// Only the first occurrence of the key counts, and only at the start, after the
// separator or after a blank. The separator in front of the key stays; the one
// after the value goes with it. Returns the value; empty (list unchanged) when
// the key is missing or stands elsewhere.
std::string StrExtractKeyValue(std::string_view key, std::string& list, std::string_view sep);

// --- Small helpers -------------------------------------------------------------------

// The weekday names, Sunday first; also the first entries of the special objects.
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
};

bool PathExists(const std::string& path);
std::string BoolText(bool value);       // "WAHR" / "FALSCH"
bool IsTrueText(std::string_view text); // exactly "WAHR"
// "Sonntag" .. "Samstag" for 0..6; empty for any other number.
std::string WeekdayName(int day);
// The item names of a list text, each followed by ';': "L;1Z:aus;1V:B0;2Z:an;"
// gives "aus;an;". Items are numbered from 1 and read until one is missing.
std::string ListItemNames(std::string_view listText);

// Position of the entry of item `number` in a list text: the first occurrence of
// the number followed by tag ("Z:" or "V:B") that starts the text or follows a
// ';'. Returns the position just after the tag, or -1.
int FindListEntry(std::string_view listText, int number, std::string_view tag);
