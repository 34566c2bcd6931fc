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

} // namespace

} // namespace quintor
