/*
 * Reads module lists and device file lists into the model's tables, first from the shipped
 * catalogue and then from broken files written to a temporary folder. Problems arrive as prompt
 * messages, which the tests compare word for word, so silence on a skipped row is checked as well.
 * The later tests look up single device records and let a record complete a device and the object
 * attached to it.
 */
#include "config/model/ModuleCatalogue.h"

#include "common/ScrambledFile.h"
#include "common/qt/QtCp1252.h"
#include "config/model/TypeTables.h"
#include "testsupport/config/QueuedPrompts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Creates the folder first: the section call takes everything before the last slash, so the path
// needs forward slashes. ASSERT_TRUE leaves just this helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The lines as a scrambled file.
QByteArray scrambled(const QStringList& lines) {
    // Converted to Windows-1252 before scrambling, because the scrambler works on bytes.
    std::vector<std::string> raw;
    for (const QString& line : lines)
        raw.push_back(toCp1252(line));
    const std::string text = ScrambleFileText(raw);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The prompts confirm everything and keep the messages. They are detached in the destructor body,
// while both they and the model still exist.
struct CatalogueTest : ::testing::Test {
    CatalogueTest() { model.setPrompts(&prompts); }
    ~CatalogueTest() override { model.setPrompts(nullptr); }
    ProjectModel model;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    QTemporaryDir dir;
};

} // namespace

TEST_F(CatalogueTest, ShippedCatalogueLoadsWithoutMessages) {
    const QString bin = QStringLiteral(HA_BIN_DIR);
    // The lists add to one table in the order they are read, so the fixed positions 8 and 15 below
    // depend on this order.
    ReadModuleList(model, bin, QStringLiteral("MOD6000.QVX"));
    ReadModuleList(model, bin, QStringLiteral("MOD2000.QVX"));
    ReadOptionalModuleList(model, bin, QStringLiteral("MOD1000.QVX"));
    ReadModuleList(model, bin, QStringLiteral("MODEXT.QVX"));
    // One path with a backslash and one with a slash: both must be found.
    ReadDeviceFileList(model, bin, QStringLiteral("Devices\\MOD6001.FIL"));
    ReadDeviceFileList(model, bin, QStringLiteral("Devices/MOD5000.FIL"));
    EXPECT_EQ(prompts.messages, QStringList());
    // ASSERT, because the checks below index the table up to 15.
    ASSERT_EQ(model.moduleCount(), 16);
    const TModuleRec& thermostat = model.ModuleTable[8];
    // Idx1 repeats the record's position in the table.
    EXPECT_EQ(thermostat.Idx1, 8);
    EXPECT_EQ(thermostat.SysID, 6000);
    EXPECT_EQ(thermostat.ModID, 6501u);
    EXPECT_EQ(thermostat.ModulName, QString::fromUtf8("Heizkörperthermostat"));
    EXPECT_EQ(thermostat.CntDev, 3);
    EXPECT_EQ(thermostat.SpezDevCnt, 3);
    EXPECT_EQ(thermostat.ExtDevInfo, QStringLiteral("_Temp;_Ventil;_Soll"));
    EXPECT_EQ(thermostat.EditPgm, 6601);
    EXPECT_EQ(thermostat.ResName, QStringLiteral("U_Heizung_Thermostat"));
    EXPECT_EQ(model.ModuleTable[15].Idx1, 15);
    // Each text is a type name and a description joined by " - ", in the order of the two device
    // lists.
    EXPECT_EQ(model.ModulTypeList.texts(),
              QStringList({QStringLiteral("ZX-SD1 - Schaltsteckdose mit Messung"),
                           QStringLiteral("ZX-WT1 - Wandthermostat mit Anzeige"),
                           QStringLiteral("ZX-WS1 - Wettersensor mit Regenmelder"),
                           QStringLiteral("IP-LA1 - Netzwerk-Lampe farbig")}));
    const TModulType* sensor = model.ModulTypeList.object(2); // read from a scrambled file
    EXPECT_EQ(sensor->System, QStringLiteral("6000"));
    EXPECT_EQ(sensor->PictName, QStringLiteral("U_Geraet_Wettersensor"));
    EXPECT_EQ(sensor->Filename, QStringLiteral("zx-wettersensor.json"));
}

// The catalogue holds no secrets: every user of the machine reads it.
TEST_F(CatalogueTest, ShippedCatalogueFilesAreReadableByEveryone) {
    QDirIterator files(QStringLiteral(HA_BIN_DIR), {QStringLiteral("*.QVX"), QStringLiteral("*.FIL"),
                                                    QStringLiteral("*.dev"), QStringLiteral("*.json")},
                       QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        // Client home folders below the program folder are not part of the catalogue and may have
        // stricter permissions.
        if (path.contains(QLatin1String("/client_home/"))) continue;
        ++n;
        EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOther) << path.toStdString();
    }
    // A lower bound, so that a wrong or empty folder cannot pass by checking nothing.
    EXPECT_GE(n, 8);
}

TEST_F(CatalogueTest, BrokenModuleListsAreReported) {
    // All cases load into the same model, so each counts the records it added. MODB is refused for
    // its missing header. MODC reports the id "abc" but keeps the record. MODD skips the comment
    // and the blank line, drops the row with the bad group (x,1) and keeps the one after it.
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
        QStringList messages;
        int added;
    } cases[] = {
        {"MODA.QVX", QByteArray(), {QStringLiteral("Datei MODA.QVX nicht gefunden")}, 0},
        {"MODB.QVX",
         "plain header\n6000;1;T;1;N;B;G;1;R;(0);\n",
         {QStringLiteral("Invalid QVX-Module-File, Row 1:plain header")},
         0},
        {"MODC.QVX",
         scrambled({QStringLiteral("6000;abc;T;1;N;B;G;1;R;(0);")}),
         {QStringLiteral("Error in T;1;N;B;G;1;R;(0); Row 0")},
         1},
        {"MODD.QVX",
         scrambled({QStringLiteral("// comment"), QString(), QStringLiteral("6000;1;T;1;N;B;G;1;R;(x,1);"),
                    QStringLiteral("6000;2;U;1;M;C;H;2;")}),
         {QStringLiteral("Error in line 1:1;T;1;N;B;G;1;R;(x,1);")},
         1},
    };
    for (const Case& c : cases) {
        prompts.messages.clear();
        const int before = model.moduleCount();
        // With no content nothing is written, which makes MODA the missing file.
        if (!c.content.isEmpty()) writeFile(dir.filePath(QLatin1String(c.name)), c.content);
        ReadModuleList(model, dir.path(), QLatin1String(c.name));
        EXPECT_EQ(prompts.messages, c.messages) << c.name;
        EXPECT_EQ(model.moduleCount() - before, c.added) << c.name;
    }
    // One record from MODC and one from MODD.
    ASSERT_EQ(model.moduleCount(), 2);
    EXPECT_EQ(model.ModuleTable[0].ModID, 0u); // the unparsable id reads 0, the record stays
    EXPECT_EQ(model.ModuleTable[0].ModulTyp, QStringLiteral("T"));
    // The record after a dropped one starts cleared, and its last field lacks a ';'.
    const TModuleRec& next = model.ModuleTable[1];
    EXPECT_EQ(next.ModID, 2u);
    EXPECT_EQ(next.EditPgm, 2);
    // The dropped row had R here; an empty name shows that nothing of it was carried over.
    EXPECT_EQ(next.ResName, QString());
    EXPECT_EQ(next.SpezDevCnt, 0);
    // The dropped row used up no index.
    EXPECT_EQ(next.Idx1, 1);
}

TEST_F(CatalogueTest, BrokenDeviceFilesAreReported) {
    // A row holds file name, type and description. With the last two empty, plain.json supplies
    // its own texts and is listed as "P1 - Plain", while scr.json keeps the texts of its row. The
    // row without a file name and the file with an unknown header are passed over silently;
    // missing.json is reported.
    writeFile(
        dir.filePath(QStringLiteral("Devices/LIST.FIL")),
        "// "
        "types\nplain.json;;\n;Leer;ignored\nbadheader.json;;\nmissing.json;;\nscr.json;Typ;Beschreibung\n");
    writeFile(dir.filePath(QStringLiteral("Devices/plain.json")),
              R"({"hdwmodule":{"system":"5000","manudescr":"P1","descr":"Plain","pict":"U_P"}})");
    writeFile(dir.filePath(QStringLiteral("Devices/badheader.json")), "@QVX999 - abc\n{}\n");
    // The note line inside the JSON has to be left out and the rest read as one text: the picture
    // name checked below stands after it.
    writeFile(dir.filePath(QStringLiteral("Devices/scr.json")),
              scrambled({QStringLiteral("{\"hdwmodule\": {"), QStringLiteral("// note"),
                         QStringLiteral("  \"system\": \"6000\", \"pict\": \"U_S\"}}")}));
    ReadDeviceFileList(model, dir.path(), QStringLiteral("Devices/LIST.FIL"));
    // A missing list is reported with its full path, a missing device file just by the name in its
    // row.
    ReadDeviceFileList(model, dir.path(), QStringLiteral("Devices/NONE.FIL"));
    EXPECT_EQ(prompts.messages,
              QStringList({QStringLiteral("Datei missing.json nicht gefunden\n") +
                               QString::fromUtf8(
                                   "Das in dieser Datei beschriebene Gerät kann nicht verwendet werden."),
                           QStringLiteral("Datei %1 nicht gefunden")
                               .arg(dir.filePath(QStringLiteral("Devices/NONE.FIL")))}));
    EXPECT_EQ(model.ModulTypeList.texts(),
              QStringList({QStringLiteral("P1 - Plain"), QStringLiteral("Typ - Beschreibung")}));
    EXPECT_EQ(model.ModulTypeList.object(1)->PictName, QStringLiteral("U_S"));

    prompts.messages.clear();
    // 1234 comes before 123 on purpose: the search must compare the whole first field, not its
    // beginning. Looking for 12 finds nothing and gives no message.
    writeFile(dir.filePath(QStringLiteral("DEV1.QVX")),
              scrambled({QStringLiteral("1234;a;"), QStringLiteral("123;b;")}));
    // Has a row for id 1, yet without the scramble header the file is reported and nothing is
    // found.
    writeFile(dir.filePath(QStringLiteral("DEV2.QVX")), "no header\n1;x\n");
    EXPECT_EQ(FindDeviceRecord(model, dir.path(), QStringLiteral("DEV1.QVX"), QStringLiteral("123")),
              QStringLiteral("123;b;"));
    EXPECT_EQ(FindDeviceRecord(model, dir.path(), QStringLiteral("DEV1.QVX"), QStringLiteral("12")),
              QString());
    EXPECT_EQ(FindDeviceRecord(model, dir.path(), QStringLiteral("DEV2.QVX"), QStringLiteral("1")),
              QString());
    EXPECT_EQ(prompts.messages, QStringList({QStringLiteral("Invalid QVX-Device-File, Row 1:no header")}));
}

TEST_F(CatalogueTest, DeviceDefinitionsCompleteDeviceAndObject) {
    model.EnabledSystems = QStringLiteral("HM;FHZ;");
    // Filled before any definition is read, since the checks below compare the objects' type data
    // with lookups in these tables.
    LoadStateInfoList(model);
    LoadTypStrRec(model);
    RebuildTypList(model);
    const QString bin = QStringLiteral(HA_BIN_DIR);
    // The id picks the record and the letter the group within it. Every device gets a fresh
    // object, so whatever differs from its starting values came from the definition.
    auto makeDevice = [](std::uint32_t id, char detail) {
        auto device = std::make_unique<TDevice>();
        device->SysID = 6000;
        device->DevID = id;
        device->HdwDetail = QLatin1Char(detail);
        device->ObjP = PPSObj::create(std::make_unique<TPSObj>());
        return device;
    };

    auto thermo = makeDevice(6501, 'T');
    // One call fills both sides: the value range and type go to the object, the bus, unit and
    // format to the device.
    ReadDevDefinition(model, bin, *thermo);
    const TPSObj& t = *thermo->ObjP;
    EXPECT_EQ(t.ObjArt, u'N');
    EXPECT_EQ(t.ValCode, 100);
    EXPECT_DOUBLE_EQ(t.minVal, -20);
    EXPECT_DOUBLE_EQ(t.maxVal, 80);
    EXPECT_EQ(t.ObjTyp, QStringLiteral("Zahl"));
    EXPECT_EQ(thermo->BusTyp, 2001); // the radio port, never a bare bus number
    EXPECT_EQ(thermo->ValueName, QString::fromUtf8("°C"));
    EXPECT_EQ(t.StartVal, QStringLiteral("0.0"));
    EXPECT_EQ(t.ExecEvent, 5); // hardware type 2, device code 12
    EXPECT_EQ(thermo->TypeCode, QStringLiteral("GAUGE"));
    EXPECT_EQ(thermo->FormatData, 2);

    auto motion = makeDevice(6402, 'M');
    ReadDevDefinition(model, bin, *motion);
    const TPSObj& mo = *motion->ObjP;
    // Compared with the table's own entry, so the check does not depend on where that entry
    // stands.
    EXPECT_EQ(mo.TypInfoB, StateInfoByAccessKey(model, QStringLiteral("MDSMALL")));
    EXPECT_EQ(mo.ObjTyp, QStringLiteral("SSensor"));
    EXPECT_EQ(mo.TypInfo, TypInfoFromTypList(model, QStringLiteral("SSensor")));
    EXPECT_DOUBLE_EQ(mo.AllVal, 3);
    // The additional value's name is the first part of this text and also appears alone in the
    // device's ZInfo.
    EXPECT_EQ(mo.SysVars, QStringLiteral("Sabotage&-6&0&20&2&"));
    EXPECT_EQ(motion->ZInfo, QStringLiteral("Sabotage"));

    auto sw = makeDevice(6101, 'S');
    ReadDevDefinition(model, bin, *sw);
    EXPECT_EQ(sw->ObjP->ObjTyp, QStringLiteral("Schalter")); // from the type code
    EXPECT_EQ(sw->ObjP->ExecEvent, 0);

    // No record, no group for the letter: device and object stay as they were.
    for (auto [id, letter] : {std::pair{9999u, 'S'}, std::pair{6101u, 'Q'}}) {
        // 9999 has no record, and 6101 has one but no group Q. The 7 and "keep" are markers that a
        // partly applied definition would overwrite; 0x8000 is the value a new object starts with,
        // as nothing here sets it.
        auto d = makeDevice(id, letter);
        d->HdwTyp = 7;
        d->ObjP->ObjTyp = QStringLiteral("keep");
        ReadDevDefinition(model, bin, *d);
        EXPECT_EQ(d->HdwTyp, 7);
        EXPECT_EQ(d->ObjP->ObjTyp, QStringLiteral("keep"));
        EXPECT_EQ(d->ObjP->ExecEvent, 0x8000);
    }
}

TEST(CatalogueHelpers, BufferTexts) {
    // The length is given because the text holds a zero byte at index 5; without it the array
    // would end there.
    const QByteArray text("ab;cd\0;x", 8);
    // The result is an index from the start of the buffer, and a start equal to the size, as with
    // 8 below, gives -1.
    EXPECT_EQ(PosCharFrom(text, ';', 0), 2);
    EXPECT_EQ(PosCharFrom(text, ';', 3), -1); // stops at the zero byte
    EXPECT_EQ(PosCharFrom(text, 'a', 8), -1);
    // Both ends are included: indexes 1 to 3 are "b;c". An end before the start gives an empty
    // text.
    EXPECT_EQ(BufToStr(text, 1, 3), QByteArray("b;c"));
    EXPECT_EQ(BufToStr(text, 3, 2), QByteArray());
}

} // namespace quintor
