// Every text the editors build, compiled by the project compiler from a work file
// written by the model's writer: all compile, and the key ones give the byte code
// the language says.
#if HA_WITH_COMPILER
#include "config/macro/ConditionTexts.h"
#include "config/macro/MacroLines.h"
#include "config/macro/ObjectOffers.h"
#include "config/macro/StatementTexts.h"

#include "testsupport/config/MacroProject.h"
#include "common/ByteCodeDisassembler.h"
#include "common/ByteCodeHex.h"
#include "compiler/project/ProjectCompiler.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

const QChar kBell = QChar(7);

// One case of the test table: the lines become the program of a macro object of this name, and the
// disassembly of that program has to contain the assembly text.
struct Macro {
    QString object;       // the macro object that holds the lines
    QStringList lines;    // statement texts, menu lines
    std::string assembly; // a part of its disassembly ("" to skip)
};

std::string ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty text; a missing engine file therefore shows up
    // later, as programs that are not found.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Object name (upper case) -> its program, from a plain engine file.
std::map<std::string, std::vector<uint8_t>> Programs(const std::string& engineFile) {
    // Reads the file line by line: "NA=" sets the current object name, "&CODE=" starts its code,
    // and the lines after it that begin with a hex digit are gathered until another kind of line
    // comes.
    std::map<std::string, std::vector<uint8_t>> out;
    std::istringstream in(engineFile);
    std::string line, name, hex;
    bool inCode = false;
    // Files the gathered code under the current name and resets the collection. Called without
    // open code it stores nothing, so it may run on every other line.
    auto flush = [&] {
        if (inCode && !name.empty()) out[name] = bytecode::fromCodeHex(hex);
        inCode = false;
        hex.clear();
    };
    while (std::getline(in, line)) {
        // std::getline cuts only at the line feed, so the carriage return of a CR LF line end is
        // still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The cast is needed because std::isxdigit is undefined for negative char values.
        if (inCode && !line.empty() && (std::isxdigit(static_cast<unsigned char>(line[0])))) {
            hex += line;
            continue;
        }
        // Has to come before the name is read: a following "NA=" line would otherwise file the
        // finished code under the next object.
        flush();
        if (line.rfind("NA=", 0) == 0) name = line.substr(3);
        if (line.rfind("&CODE=", 0) == 0) inCode = true;
    }
    // Code that runs to the end of the file has no following line to close it.
    flush();
    return out;
}

// Holds a filled project and a temporary directory for one test. Compile writes the project there,
// runs the compiler on it and leaves status, listing and programs for the test to examine.
// GoogleTest creates a new fixture for each test, so changes to the project do not carry over.
class CompiledTexts : public ::testing::Test {
protected:
    CompiledTexts() { macrotest::FillMacroProject(m); }

    // Adds one macro object per entry and compiles the project.
    void Compile(const std::vector<Macro>& macros) {
        // Adds to whatever the test has already changed in the project, so such changes have to be
        // made before the call.
        for (const Macro& mac : macros) {
            TPSObj& o = macrotest::AddObject(m, mac.object, u'M', u"Makro"_s, 0);
            for (const QString& l : mac.lines)
                o.AnwList.add(macrolines::menuLine(l));
        }
        ProgramSettings s;
        s.DataDir = dir.path();
        // A failed ASSERT leaves only this function, not the test. The status is then still -1 and
        // the listing empty, which is why the tests check the status right after calling Compile.
        ASSERT_TRUE(SaveProjectFile(m, s, dir.path() + u"/Haus.SPG"_s, SaveMode::WorkFile));
        projectcompiler::CompileOptions options;
        // Programs reads the engine file as text lines and depends on this plain form.
        options.plain = true;
        options.stamp = "2026-12-14 08:00";
        status = projectcompiler::compileWorkFile((dir.path() + u"/Act_File.$$$"_s).toStdString(), options);
        listing = ReadAll(dir.path() + u"/Act_File.LST"_s);
        programs = Programs(ReadAll(dir.path() + u"/Act_File.QVE"_s));
    }

    ProjectModel m;
    QTemporaryDir dir;
    // Holds -1 until the compiler has run.
    int status = -1;
    std::string listing;
    std::map<std::string, std::vector<uint8_t>> programs;
};

// Wraps one statement in a complete condition block of three lines, with the body indented by two
// blanks as the statement list does it. The default body switches an object that has to exist in
// the project.
QStringList Block(const QString& condition, const QString& body = u"Licht umschalten"_s) {
    return {condition, u"  "_s + body, u"wenn-Block-Ende"_s};
}

// Runs every row of the table through the same builders the editors use, compiles all of them in
// one project and then compares each program with its expected part. A row with an empty
// expectation is only required to compile.
TEST_F(CompiledTexts, EveryBuiltStatementAndConditionCompiles) {
    using namespace statements;
    using conditions::Condition;
    using conditions::Row;
    using conditions::RowKind;
    using offers::ObjStatement;
    // Takes the offer from the project as an editor would, so a change in actionOffer shows here
    // as well. The name has to exist in the filled project, since the result of find is used
    // unchecked. No incomplete flag is passed; a missing value is noticed by its empty text.
    auto obj = [&](const QString& name, const ObjStatement& st) {
        TPSObj& o = *m.ObjList.find(name);
        return offers::objStatementText(o, offers::actionOffer(m, o), st, nullptr);
    };
    auto cond = [](const Condition& c) { return conditions::conditionText(c); };
    // The C7 row expects this day as 20811, counted in days since the Unix epoch: 20454 up to the
    // start of its year plus 357.
    const QDate christmas(2026, 12, 24);
    // The initialisers of an object statement follow the field order name, action, duration,
    // value, memo. Times are expected in seconds: "00:10:00" as 600, "01:00:00" as 3600 and the
    // clock time "07:00:00" as 7 * 3600 = 25200. Named states are expected as numbers, "Manuell"
    // as 1 and "Urlaub" as 2.
    const std::vector<Macro> macros = {
        {u"S1"_s, {obj(u"Licht"_s, {u"Licht"_s, u" einschalten"_s, {}, {}, {}})}, "= true"},
        {u"S2"_s, {obj(u"Licht"_s, {u"Licht"_s, u" einschalten"_s, u"00:00:45"_s, {}, {}})}, "= true for 45"},
        {u"S3"_s,
         {obj(u"Licht"_s, {u"Licht"_s, u" einschalten"_s, u"00:10:00"_s, {}, {}})},
         "= true for 600"},
        {u"S4"_s,
         {obj(u"Licht"_s, {u"Licht"_s, u" einschalten"_s, u"01:00:00"_s, {}, {}})},
         "= true for 3600"},
        {u"S5"_s, {obj(u"Licht"_s, {u"Licht"_s, u" ausschalten"_s, {}, {}, {}})}, "= false"},
        {u"S6"_s, {obj(u"Licht"_s, {u"Licht"_s, u" umschalten"_s, {}, {}, {}})}, "= next"},
        {u"S7"_s, {obj(u"Licht"_s, {u"Licht"_s, u" gleich wie "_s, {}, u"Lampe"_s, {}})}, ""},
        {u"S8"_s, {obj(u"Tuer"_s, {u"Tuer"_s, u" entriegeln"_s, {}, {}, {}})}, "= false"},
        {u"S9"_s, {obj(u"Tuer"_s, {u"Tuer"_s, u" verriegeln"_s, {}, {}, {}})}, "= true"},
        {u"S10"_s, {obj(u"Tuer"_s, {u"Tuer"_s, u" Türöffnen"_s, {}, {}, {}})}, "= 2"},
        {u"S11"_s, {obj(u"Rollo"_s, {u"Rollo"_s, u" schliessen"_s, {}, {}, {}})}, "= last"},
        {u"S12"_s, {obj(u"Rollo"_s, {u"Rollo"_s, u" öffnen"_s, {}, {}, {}})}, "= false"},
        {u"S13"_s, {obj(u"Rollo"_s, {u"Rollo"_s, u" fahren auf"_s, {}, u"\"halb offen\""_s, {}})}, "= 1"},
        {u"S14"_s, {obj(u"Rollo"_s, {u"Rollo"_s, u" gleich wie "_s, {}, u"Licht"_s, {}})}, ""},
        {u"S15"_s, {obj(u"Modus"_s, {u"Modus"_s, {}, {}, u"\"Manuell\""_s, {}})}, "= 1"},
        {u"S16"_s, {obj(u"Dimmer"_s, {u"Dimmer"_s, {}, {}, u"50"_s, {}})}, "= 50"},
        {u"S17"_s, {obj(u"Thermostat"_s, {u"Thermostat"_s, {}, {}, u"21,5"_s, {}})}, ""},
        {u"S18"_s, {obj(u"Anzeige"_s, {u"Anzeige"_s, {}, {}, u"Meldung 3"_s, {}})}, "= 3"},
        {u"S19"_s, {obj(u"Temperatur"_s, {u"Temperatur"_s, {}, {}, u"19,5"_s, {}})}, ""},
        {u"S20"_s,
         {obj(u"Meldung"_s, {u"Meldung"_s, u" setzen auf"_s, {}, {}, {u"zu \"warm\""_s, u"b"_s}})},
         ""},
        {u"S21"_s, {obj(u"Meldung"_s, {u"Meldung"_s, u" setzen auf"_s, {}, {}, {}})}, ""},
        {u"W1"_s, {waitStatement(u"00:00:05"_s)}, "wait 5"},
        {u"W2"_s, {waitStatement(u"00:03:00"_s)}, "wait 180"},
        {u"W3"_s, {waitStatement(u"01:00:00"_s)}, "wait 3600"},
        {u"F1"_s, {fileStatement(FileMode::Sound, u"/tmp/klang.wav"_s)}, "play"},
        {u"F2"_s, {fileStatement(FileMode::Program, u"/usr/bin/xterm"_s)}, "launch"},
        {u"E1"_s, {mailStatement({u"a@b.de"_s, {u"Betreff"_s, u"Text"_s}})}, "mail"},
        {u"E2"_s, {mailStatement({u"a@b.de"_s, {}})}, "mail"},
        {u"K1"_s, {macroStatement(MacroChoice::Call, u"Licht_aus"_s)}, "call o"},
        {u"K2"_s, {macroStatement(MacroChoice::Start, u"Abend"_s)}, "start o"},
        {u"K3"_s, {macroStatement(MacroChoice::NoSend, u"Licht"_s)}, ""},
        {u"C1"_s, Block(cond({{u"Licht"_s, RowKind::Switch, u"eingeschaltet"_s, {}, {}, {}}, {}, {}})),
         "istrue"},
        {u"C2"_s,
         Block(cond({{u"Licht"_s, RowKind::Switch, u"ist ungleich"_s, {}, {}, u"\"an\""_s}, {}, {}})), "!="},
        {u"C3"_s, Block(cond({{u"Temperatur"_s, RowKind::Free, u"groesser"_s, {}, {}, u"21,5"_s}, {}, {}})),
         ">"},
        {u"C4"_s, Block(cond({{u"Uhrzeit"_s, RowKind::Time, u"groesser"_s, u"07:00:00"_s, {}, {}}, {}, {}})),
         "tick > 25200"},
        {u"C5"_s, Block(cond({{u"Uhrzeit"_s, RowKind::Time, u">="_s, u"SA"_s, {}, {}}, {}, {}})),
         "tick >= sunrise"},
        {u"C6"_s,
         Block(cond({{u"Wochentag"_s, RowKind::Weekday, u"ist nicht"_s, {}, {}, u"Montag"_s},
                     u"und"_s,
                     {u"Uhrzeit"_s, RowKind::Time, u"kleiner"_s, u"SU"_s, {}, {}}})),
         "weekday != "},
        {u"C7"_s,
         Block(cond({{u"Datum"_s, RowKind::Date, u"ist gleich"_s, {}, christmas, {}},
                     u"oder"_s,
                     {u"Datum"_s, RowKind::Date, u"ist gleich"_s, {}, christmas, {}}})),
         "today == 20811"},
        {u"C8"_s,
         Block(
             cond({{u"Schaltdauer(Licht)"_s, RowKind::Time, u"groesser"_s, u"00:10:00"_s, {}, {}}, {}, {}})),
         "changeage(o"},
        {u"C9"_s,
         Block(cond({{u"Rollo"_s, RowKind::DriveCompare, u"ist gleich"_s, {}, {}, u"\"halb offen\""_s},
                     u"und"_s,
                     {u"Rollo"_s, RowKind::DriveState, u" geschlossen "_s, {}, {}, {}}})),
         ""},
        {u"C10"_s,
         Block(cond({{u"Modus"_s, RowKind::StateObject, u"ist gleich"_s, {}, {}, u"\"Urlaub\""_s}, {}, {}})),
         "== 2"},
        {u"C11"_s, Block(cond({{u"Dimmer"_s, RowKind::Free, u">="_s, {}, {}, u"Temperatur"_s}, {}, {}})),
         ">="},
        {u"C12"_s,
         Block(cond({{u"Tuer"_s, RowKind::DriveCompare, u"ist gleich"_s, {}, {}, u"\"offen\""_s}, {}, {}}),
               u"Tuer verriegeln"_s),
         ""},
    };
    // An empty text means that a builder refused its input. It is caught here with the name of its
    // object, before the compiler gets to see the line.
    for (const Macro& mac : macros)
        for (const QString& l : mac.lines)
            ASSERT_FALSE(l.trimmed().isEmpty()) << mac.object.toStdString();
    Compile(macros);
    ASSERT_EQ(status, projectcompiler::kCompiled) << listing;
    // Looks at the listing in addition to the status, so a syntax message fails the test even if
    // the compiler reports success.
    EXPECT_EQ(listing.find("SYNTAX"), std::string::npos) << listing;
    // Only NOSEND has no engine counterpart and is reported.
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        // Any warning has to name K3, the NOSEND row; a listing without warnings passes as well.
        if (line.rfind("WARNUNG", 0) == 0) {
            EXPECT_NE(line.find("OBJECT:K3;"), std::string::npos) << line;
        }
    }
    for (const Macro& mac : macros) {
        if (mac.assembly.empty()) continue;
        // The keys of programs are upper case, so the name has to be converted before the search.
        const auto it = programs.find(mac.object.toUpper().toStdString());
        // Stops the test when an object has no program, because the iterator is dereferenced right
        // after.
        ASSERT_NE(it, programs.end()) << mac.object.toStdString();
        const std::string text = bytecode::disassemble(it->second);
        // A plain substring search: the expected text may stand anywhere in the program, and "=
        // true" is also found in "= true for 45".
        EXPECT_NE(text.find(mac.assembly), std::string::npos)
            << mac.object.toStdString() << " " << mac.lines.join(u" / "_s).toStdString() << "\n"
            << text;
    }
}

// Here the blocks go into the statement lists of the devices themselves rather than into macro
// objects, so the lines writeBlock generates around the bodies are compiled too.
TEST_F(CompiledTexts, DeviceBlocksCompileWithTheirGeneratedLines) {
    TPSObj& sensor = *m.ObjList.find(u"Temperatur"_s);
    using namespace macrolines;
    // The limits use the decimal comma of the editors' texts; the program is checked below for a
    // range that begins at 10.
    writeBlock(sensor.AnwList, {BlockMode::Range, {}, u"10,0"_s, u"20,5"_s}, sensor.ObjNam,
               {u"Licht einschalten"_s});
    TPSObj& light = *m.ObjList.find(u"Licht"_s);
    writeBlock(light.AnwList, {BlockMode::Status, u"AB"_s, {}, {}}, light.ObjNam, {u"Lampe einschalten"_s});
    // Second block in the same list, so both have to compile side by side in the program of one
    // object.
    writeBlock(light.AnwList, {BlockMode::Status, u"AE"_s, {}, {}}, light.ObjNam, {u"Lampe ausschalten"_s});
    // No macros are added; the project is compiled just with the blocks written above.
    Compile({});
    // Has to stop the test on failure, as the at() calls below throw when an object has no
    // program.
    ASSERT_EQ(status, projectcompiler::kCompiled) << listing;
    EXPECT_NE(bytecode::disassemble(programs.at("TEMPERATUR")).find("between 10"), std::string::npos);
    EXPECT_NE(bytecode::disassemble(programs.at("LICHT")).find("isfalse"), std::string::npos);
}

} // namespace
#endif

} // namespace quintor
