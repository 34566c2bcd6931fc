// The editor registry: catalogue numbers, the module's own number, nothing for
// numbers without an editor.

#include "config/model/ObjectOperations.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modulelogic/ManualAdd.h"
#include "config/modulelogic/tests/ImportFixture.h"

namespace quintor {

namespace {

TEST_F(ImportFixture, DispatchByCatalogueNumberThenOwnText) {
    ModuleEditorRegistry registry;
    QStringList opened;
    auto editor = [&opened](const char* name) {
        return [&opened, name](const PPSModul& module, QWidget*) {
            opened << QLatin1String(name) + u':' + module->Name;
        };
    };
    registry.add(6001, 6201, "Aktoren HomeMatic", editor("BinAktor"));
    registry.add(6510, 6512, QString::fromUtf8("Bewegungsmelder"), editor("Motion"));
    registry.add(6601, 6650, "Sensoren HomeMatic", editor("Analog"));
    registry.add(6660, 6660, "Sensoren HomeMatic", editor("Analog"));
    registry.add(6999, 6999, "Modul", {}); // listed, not built yet

    struct Case {
        const char* type;
        const char* own;
        const char* editor; // nullptr: nothing opens
        int number;
    };
    const Case cases[] = {
        {"HM-LC-Sw1-FM-2", "", "BinAktor", 6001}, // catalogue type with a dash and one character
        {"HM-ES-TX-WM", "", "Analog", 6601},
        {"HmIP-SMI", "", "Motion", 6510},
        {"HM-WDS-652", "", nullptr, 6652}, // 6652 is not in the table
        {"HM-RCV-50", "", nullptr, 6999},  // no editor registered
        {"NOT-IN-CATALOGUE", "6652", "Analog", 6601},
        {"NOT-IN-CATALOGUE", "6510", "Motion", 6510},
        {"NOT-IN-CATALOGUE", "6660", nullptr, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const PPSModul module = CreateModule(model, QStringLiteral("M%1").arg(++n));
        module->ModTyp = c.type;
        module->EditPgm = c.own;
        int number = -1;
        const auto entry = registry.forModule(model, *module, &number);
        EXPECT_EQ(number, c.number) << c.type << c.own;
        ASSERT_EQ(entry.has_value(), c.editor != nullptr) << c.type << c.own;
        if (!entry) continue;
        opened.clear();
        entry->open(module, nullptr);
        EXPECT_EQ(opened, QStringList({QLatin1String(c.editor) + u':' + module->Name}));
    }
}

TEST_F(ImportFixture, ManualAddNamesChannelsAndUnknownTypes) {
    QStringList taken;
    auto listed = [&taken](const QString& n) { return taken.contains(n); };
    for (const char* expected : {"Schalter", "Schalter1", "Schalter2"}) {
        const QString name = DefaultModuleName("Schalter", listed);
        EXPECT_EQ(name, expected);
        taken << name;
    }
    for (int i = 3; i <= 999; ++i)
        taken << QStringLiteral("Schalter%1").arg(i);
    EXPECT_EQ(DefaultModuleName("Schalter", listed), "");

    const PPSModul sw = AddCatalogueModule(model, "HM-LC-Sw1-FM", "Flur", "GW1", {});
    EXPECT_EQ(sw->ModID, 6001u);
    EXPECT_EQ(sw->EditPgm, "6001");
    EXPECT_EQ(sw->HdwInterf, "GW1");
    EXPECT_EQ(sw->DeviceList.size(), 1);
    const PPSModul none = AddCatalogueModule(model, "HM-PB-999", "Ohne", "", {});
    EXPECT_TRUE(none->DeviceList.isEmpty());
    const PPSModul cbs1 = AddCatalogueModule(model, "CBS-VIRT", "V1", "", {});
    const PPSModul cbs2 = AddCatalogueModule(model, "CBS-VIRT", "V2", "", {});
    EXPECT_EQ(cbs1->AdrS, "CBS00001");
    EXPECT_EQ(cbs2->AdrS, "CBS00002");
    EXPECT_TRUE(prompts.messages.isEmpty());

    const PPSModul unknown = AddCatalogueModule(model, "XX-NEU", "Neu", "", {});
    EXPECT_EQ(prompts.messages, QStringList({"Type not found: XX-NEU"}));
    EXPECT_TRUE(model.ModulList.contains("Neu"));
    EXPECT_EQ(unknown->ModID, 0u);

    // The device-type seam replaces the least form of the channels.
    QStringList made;
    DeviceTypeServices services;
    services.createModulDevices = [&made](const PPSModul& module) { made << module->Name; };
    const PPSModul seam = AddCatalogueModule(model, "HM-LC-Sw1-FM", "Seam", "", services);
    EXPECT_EQ(made, QStringList({"Seam"}));
    EXPECT_TRUE(seam->DeviceList.isEmpty());
}

// FS20, FHT and HMS modules added by hand are bound to the project's one FHZ as their
// editor binds them when the user picks it: module and channels by name, an
// actuator's channels with the FHZ's address before their own (the engine sends to
// "address:code"), a sensor's address as it is. Several FHZ, none, or one without
// address: bound to nothing, and the note says why and where to bind it. Never to
// another family's gateway.
TEST_F(ImportFixture, ManualAddBindsTheFhzFamilyToTheOneFhz) {
    model.ModuleTable.push_back(CatalogueRec(2000, 2101, "FX-ST1", 2, "Funkschalter", 2001));
    model.ModuleTable.push_back(CatalogueRec(2000, 2810, "FX-HT1", 1, "Heizung", 2001));
    model.ModuleTable.push_back(CatalogueRec(2000, 2750, "FX-HMS1", 1, "Feuchte", 2750));
    auto* bridge = new THdwInterface;
    bridge->Name = QStringLiteral("Bridge");
    bridge->SysID = 5000;
    model.HdwInterfList.add(bridge->Name, bridge);
    const auto addFhz = [this](const char* name, const char* address) {
        auto* fhz = new THdwInterface;
        fhz->Name = QString::fromLatin1(name);
        fhz->IType = 2000;
        fhz->SysID = 2000;
        fhz->HdwAddr = QString::fromLatin1(address);
        model.FHZInterfList.add(fhz->Name, fhz);
    };
    const struct {
        const char* type;
        const char* address; // of each channel with FHZ1 ("1234") as the one FHZ
    } types[] = {{"FX-ST1", "1234:"}, {"FX-HT1", "1234:"}, {"FX-HMS1", ""}};
    const struct {
        const char* fhzs;  // "name=address," each
        const char* shown; // the module window's "Gateway"
        const char* bound;
        const char* note; // the start of ManualAddNote; "" none
    } cases[] = {
        {"FHZ1=1234,", "Bridge", "FHZ1", ""},
        {"FHZ1=1234,", "", "FHZ1", ""},
        {"", "Bridge", "", "Es ist kein FHZ-Interface angelegt"},
        {"FHZ1=1234,FHZ2=5678,", "Bridge", "", "Das Modul ist keinem FHZ-Interface zugeordnet, es kommen mehrere in "
                                               "Frage (FHZ1, FHZ2)."},
        {"FHZ1=,", "Bridge", "", "Das FHZ-Interface FHZ1 hat keine Adresse"},
    };
    int n = 0;
    for (const auto& c : cases) {
        model.FHZInterfList.clear();
        for (const QString& entry : QString::fromLatin1(c.fhzs).split(u',', Qt::SkipEmptyParts))
            addFhz(entry.section(u'=', 0, 0).toLatin1().constData(), entry.section(u'=', 1).toLatin1().constData());
        for (const auto& t : types) {
            SCOPED_TRACE(std::string(c.fhzs) + " shown " + c.shown + ": " + t.type);
            const std::optional<QString> gateway = GatewayForManualAdd(model, 2000, QString::fromLatin1(c.shown));
            ASSERT_TRUE(gateway.has_value()); // never refused: the editor offers the FHZ
            const PPSModul module =
                AddCatalogueModule(model, QString::fromLatin1(t.type), QStringLiteral("M%1").arg(++n), *gateway, {});
            EXPECT_EQ(module->HdwInterf, QString::fromLatin1(c.bound));
            ASSERT_FALSE(module->DeviceList.isEmpty());
            for (const PDevice& cell : module->DeviceList) {
                EXPECT_EQ(cell->HdwInterf, QString::fromLatin1(c.bound));
                EXPECT_EQ(cell->AdrS, *c.bound ? QString::fromLatin1(t.address) : QString());
            }
            const QString note = ManualAddNote(model, 2000, *gateway);
            EXPECT_TRUE(*c.note ? note.startsWith(QString::fromUtf8(c.note)) : note.isEmpty())
                << note.toStdString();
        }
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    // Another family's module is not touched by the FHZ rule and has no note.
    EXPECT_EQ(ManualAddNote(model, 6000, QString()), QString());
}

} // namespace

} // namespace quintor
