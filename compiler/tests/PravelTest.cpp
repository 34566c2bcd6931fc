// Pravel as a program: a setmacro source compiled against a compiled project's engine file.
#include "common/ByteCodeHex.h"
#include "compiler/EngineFileReader.h"
#include "compiler/tests/MacroTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace MacroTest;

// Binary mode keeps the \r\n that the expected texts contain. A file that cannot be opened reads
// as an empty string, so a missing output shows up as a failed comparison.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed when the statement ends and a child
// process started afterwards sees the whole text. An existing file is replaced.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Each test has its own folder with a compiled engine file, which Pravel finds through
// DRAVIX_ENGINE_FILE. Run writes a source there, and the results appear beside it under the same
// base name as .QVD and .LST.
class Pravel : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, which is why it gets the string's own writable
        // buffer.
        std::string pattern = (fs::temp_directory_path() / "pravel-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        // The golden project: the worked example's programs, scrambled as the compiler writes it.
        enginefile::Project p = SmallHome();
        // One table serves both programs and then supplies their constants. SmallHome has v0 to
        // v9, so these begin at v10, and the project must not gain variables in between.
        compiler::SymbolTable symbols = compiler::symbolsFromProject(p);
        p.objects[2].code =
            compiler::compileMacro(symbols, *symbols.object("TASTER"),
                                   {"-wenn Taster eingeschaltet dann", "-Licht umschalten", "-endewenn"})
                .code;
        p.objects[3].code =
            compiler::compileMacro(symbols, *symbols.object("TEMP"),
                                   {"-wenn Temp groesser 21,5 dann", "-Meldung := \"zu warm\"", "-endewenn"})
                .code;
        compiler::appendConstants(p, symbols.constants());
        enginefile::WriteOptions options;
        options.scrambleKey = 77;
        ASSERT_TRUE(enginefile::saveEngineFile((folder_ / "Haus.QVP").string(), p, options));
        // The variable is set in the test process and reaches Pravel through its environment, so
        // it must be set before Run. A test may point it to another file afterwards.
        setenv("DRAVIX_ENGINE_FILE", (folder_ / "Haus.QVP").c_str(), 1);
    }
    void TearDown() override {
        // Without this, later tests in the same process would inherit a path into the folder
        // deleted below.
        unsetenv("DRAVIX_ENGINE_FILE");
        std::error_code ec;
        // The error code overload reports a failed removal without throwing, so the cleanup itself
        // does not fail a test.
        fs::remove_all(folder_, ec);
    }

    // Runs Pravel on the source; its exit status.
    int Run(const std::string& source, const std::string& name = "TASTER.SPD") {
        // The stamp "test" appears in the first line of the .QVD, which keeps that line
        // predictable for comparison.
        WriteAll(folder_ / name, source);
        ChildProcess child(
            {std::string(HA_BIN_DIR) + "/Pravel", "--stamp", "test", "D", (folder_ / name).string()},
            (folder_ / "pravel-output.txt").string());
        auto status = child.Wait(std::chrono::seconds(30));
        // Gives -1 if there is no exit status within 30 seconds, a value that none of the tests
        // expects.
        return status ? *status : -1;
    }

    fs::path folder_;
};

TEST_F(Pravel, CompilesASetmacroSourceIntoLinkedAddOnCode) {
    const std::string source = "@Object=Taster\n#CREATE\n*P=wenn Taster eingeschaltet dann\n"
                               "*P=Meldung setzen auf \"gedr\xFC"
                               "ckt\"\n*P=Licht umschalten\n*P=endewenn\n@C\n";
    ASSERT_EQ(Run(source), 0) << ReadAll(folder_ / "TASTER.LST");
    const std::string qvd = ReadAll(folder_ / "TASTER.QVD");
    // The code cannot know the indexes of the project it will join, so each index is written as
    // FFFFFFFF and the link list names what belongs there. Offsets count bytes from the start of
    // the code: 13 is the first index, after B1 through 08. The 84 hex digits make the 42 bytes
    // given in &CODE.
    EXPECT_EQ(qvd, "V3.70 Pravel test\r\n@VAR\r\nNA=#1000001\r\nVT=5\r\nSV=gedr\xFC"
                   "ckt\r\n@OBJECT\r\nNA=TASTER\r\n"
                   "DYNCONC=1\r\n&CODE=42\r\n"
                   "B1050010000000260000000108FFFFFFFFEFE0B00108FFFFFFFFA90108FFFFFF\r\n"
                   "FFB00108FFFFFFFFA7FF\r\n&LINKLIST\r\nV,TASTER,TASTER,13\r\nV,MELDUNG,MELDUNG,22\r\n"
                   "K,1000001,29\r\nV,LICHT,LICHT,36\r\n@ENDOBJ\r\n");
    EXPECT_EQ(ReadAll(folder_ / "TASTER.LST"),
              "SUCCESS\r\nINFO;TEXT:1 Objekte, 1 Variablen, 42 Bytes Code;\r\n");

    // Every link offset names a -1 index, and every index has its link line.
    const size_t from = qvd.find("&CODE=42\r\n") + 10, to = qvd.find("&LINKLIST");
    const std::vector<uint8_t> code = bytecode::fromCodeHex(qvd.substr(from, to - from));
    std::set<size_t> indexOffsets, linkOffsets;
    // The fields are found by decoding the code, independently of the offsets written in the link
    // list.
    for (const bytecode::IndexField& f : bytecode::indexFields(code)) {
        EXPECT_EQ(f.index, -1);
        indexOffsets.insert(f.offset);
    }
    std::istringstream links(qvd.substr(to));
    // Link lines have a one-letter kind and then a comma, which leaves out &LINKLIST and @ENDOBJ.
    // The offset follows the last comma, and stoul stops at the \r that getline leaves behind.
    for (std::string line; std::getline(links, line);)
        if (line.size() > 2 && line[1] == ',')
            linkOffsets.insert(std::stoul(line.substr(line.rfind(',') + 1)));
    // Comparing the sets catches both a link to a place that holds no index and an index without a
    // link.
    EXPECT_EQ(indexOffsets, linkOffsets);
}

TEST_F(Pravel, PreparedFileWithSeveralObjectsNumbersItsConstantsThrough) {
    const std::string source = "@Object=Temp\n#CREATE\n*P=Meldung := \"warm\"\n@C\n"
                               "@Object=Uhr\n#CREATE\n*P=Meldung := \"kalt\"\n*P=Makro starten Taster\n@C\n";
    // The source name decides the output names, so this run gives PAKET.LST and PAKET.QVD.
    ASSERT_EQ(Run(source, "PAKET.SPD"), 0) << ReadAll(folder_ / "PAKET.LST");
    const std::string qvd = ReadAll(folder_ / "PAKET.QVD");
    EXPECT_NE(qvd.find("NA=#1000001\r\nVT=5\r\nSV=warm\r\n@OBJECT\r\nNA=TEMP\r\nDYNCONC=1\r\n"),
              std::string::npos);
    // The constant of the second object continues at 1000002 instead of starting again, so the K
    // entries in the link lists stay unambiguous across the file.
    EXPECT_NE(qvd.find("NA=#1000002\r\nVT=5\r\nSV=kalt\r\n@OBJECT\r\nNA=UHR\r\nDYNCONC=1\r\n"),
              std::string::npos);
    // Starting a macro refers to an object, so it is linked with an O line, where variables have V
    // and constants K.
    EXPECT_NE(qvd.find("K,1000002,10\r\nO,-,TASTER,19\r\n@ENDOBJ"), std::string::npos) << qvd;
}

TEST_F(Pravel, FailuresLeaveNoAddOnFile) {
    struct Case {
        std::string source;
        int status;
        std::string listing; // start of the second listing line
    };
    // An unknown object is reported at row 0, as no program line is at fault. The other rows count
    // the *P lines from 1, and the open block names the line that opened it.
    const std::vector<Case> cases = {
        {"@Object=Garage\n#CREATE\n*P=verlassen\n@C\n", 1, "SYNTAX ERROR 201;OBJECT:GARAGE;ROW:0;"},
        {"@Object=Taster\n#CREATE\n*P=verlassen\n*P=Lampe einschalten\n@C\n", 1,
         "SYNTAX ERROR 201;OBJECT:TASTER;ROW:2;TEXT:Lampe einschalten;EXP:Lampe;"},
        {"@Object=Taster\n#CREATE\n*P=wenn Licht eingeschaltet dann\n@C\n", 1,
         "SYNTAX ERROR:250;OBJECT:TASTER;ROW:1;"},
    };
    for (const Case& c : cases) {
        // With an old result in place, the check below shows that a failed run removes it and does
        // not merely skip writing. Otherwise a reader could take the old code for the new.
        WriteAll(folder_ / "TASTER.QVD", "old");
        EXPECT_EQ(Run(c.source), c.status) << c.source;
        EXPECT_FALSE(fs::exists(folder_ / "TASTER.QVD")) << c.source;
        const std::string listing = ReadAll(folder_ / "TASTER.LST");
        EXPECT_EQ(listing.substr(0, 18), "FEHLER: 1 Fehler\r\n") << listing;
        // The heading is 18 characters long with its \r\n, so the first error line begins at 18.
        // Only the start given in the case is compared.
        EXPECT_EQ(listing.substr(18, c.listing.size()), c.listing) << listing;
    }
}

TEST_F(Pravel, MissingOrBrokenEngineFileIsAFileFailure) {
    const std::string source = "@Object=Taster\n#CREATE\n*P=verlassen\n@C\n";
    // Replaces the path set by SetUp with a file that does not exist. The source is valid, so
    // status 2 comes from the engine file, where a faulty source gives 1.
    setenv("DRAVIX_ENGINE_FILE", (folder_ / "fehlt.QVP").c_str(), 1);
    EXPECT_EQ(Run(source), 2);
    EXPECT_NE(ReadAll(folder_ / "TASTER.LST").find("ERROR 904;TEXT:Projektdatei "), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "TASTER.QVD"));

    // An empty file, a type number of 99, a lone first line without content, and letters where a
    // number is expected. All must end in the same status and error code as a missing file.
    const std::vector<std::string> broken = {"", "V3.70\n@VAR=0\nNA=A.A\nVT=99\n", "@QVX317 - \n",
                                             "V3.70\n@OBJECT=0\nNA=TASTER\nIV=abc\n"};
    for (const std::string& text : broken) {
        WriteAll(folder_ / "kaputt.QVP", text);
        setenv("DRAVIX_ENGINE_FILE", (folder_ / "kaputt.QVP").c_str(), 1);
        EXPECT_EQ(Run(source), 2) << text;
        EXPECT_NE(ReadAll(folder_ / "TASTER.LST").find("ERROR 904;"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(folder_ / "TASTER.QVD"));
    }
}

TEST(EngineFileSymbols, ReadsBackWhatTheBuilderWrote) {
    enginefile::Project p = TableHome();
    // The same project is written with two scramble keys and must read back alike, without the
    // reader being told the key.
    for (unsigned char key : {0, 45}) {
        enginefile::WriteOptions options;
        options.scrambleKey = key;
        auto read = compiler::readEngineFileSymbols(enginefile::writeEngineFile(p, options));
        ASSERT_TRUE(read);
        // The sizes are asserted, not just expected, because the loop and the fixed indexes below
        // would otherwise read past the end of a shorter list.
        ASSERT_EQ(read->variables.size(), p.variables.size());
        ASSERT_EQ(read->objects.size(), p.objects.size());
        ASSERT_EQ(read->types.size(), p.types.size());
        EXPECT_EQ(read->types[2].attributes, p.types[2].attributes);
        for (size_t i = 0; i < p.variables.size(); ++i) {
            EXPECT_EQ(read->variables[i].name, p.variables[i].name);
            EXPECT_EQ(read->variables[i].owner, p.variables[i].owner);
            EXPECT_EQ(read->variables[i].type, p.variables[i].type);
            EXPECT_EQ(read->variables[i].typeIndex, p.variables[i].typeIndex);
        }
        // Objects 5 and 7 are ROLLO and DIMMER in TableHome. They are picked because they carry
        // the codes 6 and 1300 and the maximum 100, which most other objects leave unset.
        EXPECT_EQ(read->objects[5].oc, 6);
        EXPECT_EQ(read->objects[5].deviceCode, 1300);
        EXPECT_EQ(read->objects[7].max, 100);
        EXPECT_EQ(read->objects[7].kind, 'N');
    }
}

} // namespace
