// Every program's number readers over the same texts: the engine's (engine file,
// values, RPC texts), the macro compiler's literals, the project compiler's work-file
// fields and the configuration program's entry fields. Each column is one reader;
// "-" is a refused text. Where two readers share a rule they agree here.
#include "common/NumberParse.h"
#include "common/NumberText.h"
#include "common/qt/QtCp1252.h"
#include "compiler/Literals.h"
#include "compiler/project/MappingSupport.h"
#include "config/model/CheckedNumbers.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

using namespace quintor;

namespace {

std::string Number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

template <class T> std::string Maybe(const std::optional<T>& v) {
    if (!v) return "-";
    if constexpr (std::is_floating_point_v<T>)
        return Number(*v);
    else
        return std::to_string(*v);
}

enum Reader {
    EngineInt,       // CStrToInt: engine file keys, device fields
    EngineIntOk,     // CStrToIntOk: typed values, "K" link constants
    EngineDouble,    // CStrToDouble: typed values ('.' or ',', thousands rule)
    EngineStream,    // StringToDouble: every ',' as '.'
    MacroLiteral,    // compiler::parseNumber: numbers in macro lines
    ProjectInteger,  // projectcompiler::parseInteger: work-file fields
    ProjectDecimal,  // projectcompiler::parseNumber: work-file fields
    EntryInteger,    // ParseIntegerEntry: dialog entry fields
    EntryDecimal,    // ParseDecimalEntry: dialog entry fields
    Readers
};

constexpr const char* kReaderNames[Readers] = {"CStrToInt",     "CStrToIntOk",  "CStrToDouble",
                                               "StringToDouble", "macro literal", "work-file integer",
                                               "work-file decimal", "entry integer", "entry decimal"};

// The text as each reader sees it: the window program's entries get it as typed
// (UTF-8 source), the others as the Windows-1252 bytes of files and the engine.
std::string Read(Reader reader, const std::string& utf8) {
    const QString typed = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const std::string bytes = toCp1252(typed);
    bool ok = false;
    switch (reader) {
    case EngineInt:
        return std::to_string(CStrToInt(bytes));
    case EngineIntOk: {
        const int v = CStrToIntOk(bytes, ok);
        return ok ? std::to_string(v) : "-";
    }
    case EngineDouble: {
        const double v = CStrToDouble(bytes, ok);
        return ok ? Number(v) : "-";
    }
    case EngineStream:
        return Number(StringToDouble(bytes));
    case MacroLiteral: {
        const auto n = compiler::parseNumber(bytes);
        return n ? n->canonical : "-";
    }
    case ProjectInteger:
        return Maybe(projectcompiler::parseInteger(bytes));
    case ProjectDecimal:
        return Maybe(projectcompiler::parseNumber(bytes));
    case EntryInteger:
        return Maybe(ParseIntegerEntry(typed));
    case EntryDecimal:
        return Maybe(ParseDecimalEntry(typed));
    case Readers:
        break;
    }
    return "?";
}

const std::string kLong = "99999999999999999999";
const std::string kTiny = "0." + std::string(400, '0') + "1";
const std::string kHuge = "1" + std::string(400, '0');

struct Row {
    std::string input;
    std::array<const char*, Readers> expected;
};

// Columns in the order of Reader.
const Row kTable[] = {
    {"", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}},
    {" 5", {"5", "5", "5", "5", "-", "5", "5", "5", "5"}},
    {"5 ", {"5", "5", "5", "5", "-", "5", "5", "5", "5"}},
    {"+5", {"5", "5", "5", "5", "-", "5", "5", "5", "5"}},
    {"-5", {"-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5"}},
    {"+-5", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}}, // one sign only
    {"0x1F", {"0", "-", "0", "0", "-", "-", "-", "-", "-"}},
    {"1F", {"1", "-", "1", "1", "-", "-", "-", "-", "-"}},
    {"1.5", {"1", "-", "1.5", "1.5", "1.5", "-", "1.5", "-", "1.5"}},
    {"1,5", {"1", "-", "1.5", "1.5", "1.5", "-", "1.5", "-", "1.5"}},
    {"1.000,5", {"1", "-", "1000.5", "1", "-", "-", "-", "-", "-"}},
    {"1,000.5", {"1", "-", "1.0005", "1", "-", "-", "-", "-", "-"}},
    {"1e3", {"1", "-", "1000", "1000", "-", "-", "-", "-", "-"}},
    {"inf", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}}, // no number in a work file
    {"nan", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}}, // no number in a work file
    {"  ", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}},
    {"5a", {"5", "-", "5", "5", "-", "-", "-", "-", "-"}},
    {"007", {"7", "7", "7", "7", "7", "7", "7", "7", "7"}},
    {"-007", {"-7", "-7", "-7", "-7", "-7", "-7", "-7", "-7", "-7"}},
    {".5", {"0", "-", "0.5", "0.5", "-", "-", "0.5", "-", "0.5"}},
    {"5.", {"5", "-", "5", "5", "-", "-", "5", "-", "5"}},
    {",5", {"0", "-", "-", "0.5", "-", "-", "0.5", "-", "0.5"}},
    {"\t5\t", {"5", "5", "5", "5", "-", "5", "5", "5", "5"}},
    {"5\r", {"5", "5", "5", "5", "-", "-", "-", "5", "5"}},
    {"2147483647", {"2147483647", "2147483647", "2147483647", "2147483647", "2147483647", "2147483647", "2147483647", "2147483647", "2147483647"}},
    {"2147483648", {"2147483647", "-", "2147483648", "2147483648", "2147483648", "2147483648", "2147483648", "-", "2147483648"}},
    {"-2147483648", {"-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648"}},
    {"-2147483649", {"-2147483648", "-", "-2147483649", "-2147483649", "-2147483649", "-2147483649", "-2147483649", "-", "-2147483649"}},
    {"9223372036854775807", {"2147483647", "-", "9223372036854775808", "9223372036854775808", "-", "9223372036854775807", "9223372036854775808", "-", "9223372036854775808"}},
    {"9223372036854775808", {"2147483647", "-", "9223372036854775808", "9223372036854775808", "-", "-", "9223372036854775808", "-", "9223372036854775808"}},
    {kLong, {"2147483647", "-", "1e+20", "1e+20", "-", "-", "1e+20", "-", "1e+20"}},
    {"1e400", {"1", "-", "inf", "inf", "-", "-", "-", "-", "-"}},
    {"1e-400", {"1", "-", "0", "0", "-", "-", "-", "-", "-"}},
    {kHuge, {"2147483647", "-", "-", "inf", "-", "-", "-", "-", "-"}},
    {kTiny, {"0", "-", "-", "0", "-", "-", "-", "-", "-"}}, // tiny, not huge
    {"\u00A05", {"0", "-", "-", "0", "-", "-", "-", "5", "5"}},
    {"5\u2003", {"5", "-", "5", "5", "-", "-", "-", "5", "5"}},
    {"\u00A0", {"0", "-", "-", "0", "-", "-", "-", "-", "-"}},
};

TEST(NumberReadersTableTest, EachReaderAcceptsAndGivesWhatItsRuleSays) {
    for (const Row& row : kTable) {
        for (int r = 0; r < Readers; ++r)
            EXPECT_EQ(Read(Reader(r), row.input), row.expected[r])
                << kReaderNames[r] << " of \"" << row.input.substr(0, 24) << '"';
    }
}

// Text with no white space around it but blanks and tabs, the one difference
// between the work file's fields and the other strict readers.
bool PlainEdges(const std::string& text) {
    auto plain = [](char c) { return !IsAsciiSpace(c) || c == ' ' || c == '\t'; };
    return text.empty() || (plain(text.front()) && plain(text.back()));
}

TEST(NumberReadersTableTest, StrictReadersAgree) {
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.input.substr(0, 24));
        if (!PlainEdges(toCp1252(QString::fromUtf8(row.input.c_str())))) continue;
        const bool unicodeBlank = row.input.find('\xC2') != std::string::npos || row.input.find('\xE2') != std::string::npos;
        auto read = [&](Reader r) { return Read(r, row.input); };
        // Decimal numbers of the work file and the entry fields: the same rule.
        if (!unicodeBlank) {
            EXPECT_EQ(read(ProjectDecimal), read(EntryDecimal));
        }
        // Whole numbers within the int range: the engine's, the work file's and the entry's.
        const std::string engine = read(EngineIntOk);
        if (!unicodeBlank) {
            EXPECT_EQ(engine, read(EntryInteger));
        }
        if (engine != "-") {
            EXPECT_EQ(engine, read(ProjectInteger));
        }
    }
}

} // namespace
