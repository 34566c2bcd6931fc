/*
 * Drives the composite dialogs through their real widgets and checks which channel editors they
 * ask for and what they write to the module. The fixture builds modules in the test project and
 * opens a shell with a hook that records each request instead of showing an editor. Tests then
 * click buttons by object name and compare the recorded kinds and ranges, or the changed module
 * data, with what they expect. Answers to questions come from the prompts object, which has to be
 * filled before the click that asks.
 */
#include "config/compositeedit/CompositeEditors.h"

#include "common/ScrambledFile.h"
#include "testsupport/config/HardwareProjectFixture.h"
#include "testsupport/qt/WritePicture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// An editor a shell opened (kind, range), as its hook saw it.
struct Opened {
    ChannelEditorKind kind;
    int minChannel;
    int maxChannel;
    // The default comparison covers all three fields and lets whole vectors be compared with
    // EXPECT_EQ.
    bool operator==(const Opened&) const = default;
};

class CompositeTest : public HardwareProjectFixture {
protected:
    // Makes a module with one channel for each given address. Names count up within a test, so the
    // first module is Modul1 with the channels Modul1_K1, Modul1_K2 and so on.
    PPSModul module(std::uint32_t modId, const QStringList& addresses, int sysId = 6000) {
        const QString name = u"Modul%1"_s.arg(++made);
        QStringList objectNames;
        for (qsizetype n = 1; n <= addresses.size(); ++n)
            objectNames << name + u"_K%1"_s.arg(n);
        const PPSModul mod = addModule(name, int(modId), objectNames);
        mod->SysID = static_cast<std::uint16_t>(sysId);
        mod->ModTyp = u"XT-%1"_s.arg(modId);
        mod->AdrS = u"ABC0001234"_s;
        for (qsizetype n = 0; n < addresses.size(); ++n) {
            TDevice& dev = *mod->DeviceList[n];
            dev.AdrS = addresses[n];
            // Devices carry their own copy of SysID and of the module type, so both are set here
            // to agree with the module.
            dev.SysID = sysId;
            dev.DevID = modId;
        }
        return mod;
    }
    // Creates the shell that editPgm selects and shows it. The program number and the ModID are
    // separate: 6301 serves both 6025 and 6320.
    std::unique_ptr<TCompositeShell> open(int editPgm, const PPSModul& mod) {
        auto shell = CreateCompositeEditor(model, folder.path(), editPgm, mod, [this](const ChannelEditorRequest& r) {
            requests.push_back(r);
            // Requests are sorted by the widget that asked, so a test with several shells can
            // check each one alone.
            opened[r.owner].push_back({r.kind, r.minChannel, r.maxChannel});
            return 0;
        });
        // The map is keyed by address, and a new shell may get the address of one already deleted;
        // without this it would inherit the old entries.
        opened.erase(shell.get()); // a shell before it at the same address
        // Showing matters for the checks: TCombiModulF sets its button texts and hides buttons
        // only in its show event.
        shell->show();
        QApplication::processEvents();
        return shell;
    }
    static void click(TCompositeShell& shell, const char* name) {
        auto* button = shell.findChild<QPushButton*>(QLatin1String(name));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static bool shown(TCompositeShell& shell, const char* name) {
        auto* w = shell.findChild<QWidget*>(QLatin1String(name));
        // Asks whether the widget would be visible within the shell, so the state of the window
        // itself does not count. A name that is not found gives false too.
        return w && w->isVisibleTo(&shell);
    }
    static void picture(QWidget& w, const QString& name) {
        EXPECT_TRUE(WritePicture(w, u"shots/compositeedit"_s, name));
    }
    // The editors shell opened so far.
    std::vector<Opened> openedBy(const TCompositeShell& shell) const {
        const auto it = opened.find(&shell);
        // A shell that has opened nothing has no entry and gives an empty vector, which the cases
        // without a matching ModID compare against.
        return it == opened.end() ? std::vector<Opened>{} : it->second;
    }

    std::vector<ChannelEditorRequest> requests;
    std::map<const QWidget*, std::vector<Opened>> opened;
    int made = 0;
};

constexpr auto BinAktor = ChannelEditorKind::BinAktor;
constexpr auto BinSensor = ChannelEditorKind::BinSensor;
constexpr auto Analog = ChannelEditorKind::AnalogSensor;

TEST_F(CompositeTest, CbsModuleShowsAndStoresTheDefaultPort) {
    // SysID 10000 is needed besides ModID 1001, since closeClick copies address and port to the
    // devices only for this pair.
    const PPSModul mod = module(1001, {u"CBS00001"_s, u"CBS00001"_s}, 10000);
    mod->AdrS = u"CBS00001"_s;
    mod->IPAdr = u"192.168.0.20"_s;
    auto shell = open(6999, mod);
    EXPECT_EQ(shell->windowTitle(), u"Modul"_s);
    EXPECT_FALSE(shown(*shell, "AktorBt"));
    EXPECT_TRUE(shown(*shell, "pnIPAddr"));
    auto* port = shell->findChild<QLineEdit*>(u"edPort"_s);
    // No port has been set on the module, so the field shows the default.
    EXPECT_EQ(port->text(), u"2150"_s);
    EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(shell->findChild<QPushButton*>(u"AnalogSensorsBt"_s)->text(), u"Messwerte/Einstellungswerte"_s);
    picture(*shell, u"TCombiModulF-1001"_s);
    click(*shell, "SwitchSensorsBt");
    click(*shell, "AnalogSensorsBt");
    EXPECT_EQ(openedBy(*shell), (std::vector<Opened>{{BinSensor, 0, 5}, {Analog, 6, 8}}));
    // The click on the switch sensors has replaced the title "Modul" with the module type.
    EXPECT_EQ(shell->windowTitle(), u"XT-1001"_s);
    shell->findChild<QLineEdit*>(u"edIPAddr"_s)->setText(u"10.0.0.5"_s);
    click(*shell, "CloseBt");
    EXPECT_EQ(mod->IPPort, 2150);
    EXPECT_EQ(mod->IPAdr, u"10.0.0.5"_s);
    for (const PDevice& d : mod->DeviceList) {
        EXPECT_EQ(d->AdrS, u"CBS00001"_s);
        // The address typed in the dialog reaches each device as its output address, while AdrS
        // stays the module address.
        EXPECT_EQ(d->AdrSOutput, u"10.0.0.5"_s);
        EXPECT_EQ(d->IPPort, 2150);
    }
    EXPECT_TRUE(model.ProjectChanged);
}

TEST_F(CompositeTest, CombiButtonsOpenTheRangesOfTheirModuleType) {
    struct Case {
        std::uint32_t modId;
        std::vector<const char*> clicks;
        std::vector<Opened> opened;
        std::vector<const char*> hidden;
    };
    // The rows cover a plain pair of ranges, measured values behind the switch button, all three
    // groups, a missing switch range, and 4711, which is not in the table: it keeps all three
    // buttons, but they open nothing.
    const Case cases[] = {
        {6884, {"AktorBt", "SwitchSensorsBt"}, {{BinAktor, 8, 15}, {BinSensor, 0, 7}}, {"AnalogSensorsBt"}},
        {6003, {"AktorBt", "SwitchSensorsBt"}, {{BinAktor, 0, 0}, {Analog, 1, 5}}, {"AnalogSensorsBt"}},
        {8790, {"AktorBt", "SwitchSensorsBt", "AnalogSensorsBt"}, {{BinAktor, 8, 15}, {BinSensor, 4, 7}, {Analog, 0, 3}}, {}},
        {6355, {"AktorBt", "AnalogSensorsBt"}, {{BinAktor, 0, 0}, {Analog, 1, 1}}, {"SwitchSensorsBt"}},
        {4711, {"AktorBt", "SwitchSensorsBt", "AnalogSensorsBt"}, {}, {}},
    };
    for (const Case& c : cases) {
        const PPSModul mod = module(c.modId, {u"ABC0001234:1"_s});
        // The same program number is used for each row, so the differences come from the ModID
        // alone.
        auto shell = open(6884, mod);
        for (const char* name : c.hidden) EXPECT_FALSE(shown(*shell, name)) << c.modId << name;
        for (const char* name : c.clicks) click(*shell, name);
        EXPECT_EQ(openedBy(*shell), c.opened) << c.modId;
    }
    // The name typed in the shell is stored before an editor opens, made safe on leaving the edit.
    const PPSModul mod = module(6884, {u"ABC0001234:1"_s});
    auto shell = open(6884, mod);
    auto* name = shell->findChild<QLineEdit*>(u"ModNamEd"_s);
    name->setText(u"Keller \"Nord\" & Süd"_s);
    // setText does not send editingFinished, so the signal is sent by hand to run the clean-up of
    // the name.
    emit name->editingFinished();
    click(*shell, "AktorBt");
    // Each quote becomes ´ and the & becomes a space, which together with the spaces around it
    // leaves three in a row.
    EXPECT_EQ(mod->Name, u"Keller ´Nord´   Süd"_s);
    EXPECT_EQ(requests.back().module.get(), mod.get());
    EXPECT_EQ(requests.back().modId, 6884u);
    picture(*shell, u"TCombiModulF-6884"_s);
    // OK keeps the address of a module without the address panel.
    mod->IPAdr = u"192.168.0.10"_s;
    mod->IPPort = 2001;
    click(*shell, "CloseBt");
    EXPECT_EQ(mod->IPAdr, u"192.168.0.10"_s);
    // The port field is empty for 6884, so OK does not replace 2001 with the default 2150.
    EXPECT_EQ(mod->IPPort, 2001);
}

TEST_F(CompositeTest, AddressChangeKeepsChannelNumbersAndMarksTheRest) {
    struct Case {
        int editPgm;
        std::uint32_t modId;
        QStringList before;
        QStringList after;
    };
    // Four rules are compared: 6884 keeps :12 and marks a missing number with :?, 6510 puts in the
    // channel position instead, 1001 drops suffixes, and 6320 puts @ before the 17th channel only,
    // the first one at index 16.
    const Case cases[] = {
        {6884, 6884, {u"ABC0001234:12"_s, u"ABC0001234"_s}, {u"XYZ0009999:12"_s, u"XYZ0009999:?"_s}},
        {6510, 6510, {u"ABC0001234:1"_s, u"ABC0001234"_s}, {u"XYZ0009999:1"_s, u"XYZ0009999:2"_s}},
        {6884, 1001, {u"CBS1"_s, u"CBS1:3"_s}, {u"XYZ0009999"_s, u"XYZ0009999"_s}},
        {6301, 6320, QStringList(17, u"ABC0001234:1"_s), QStringList(16, u"XYZ0009999:1"_s) << u"@XYZ0009999:1"_s},
    };
    for (const Case& c : cases) {
        const PPSModul mod = module(c.modId, c.before);
        auto shell = open(c.editPgm, mod);
        // Two prompts follow the click: the warning, answered with Yes, and then the input of the
        // new address.
        prompts.answers = {MessageAnswer::Yes};
        prompts.inputs = {u"XYZ0009999"_s};
        click(*shell, "ChangeAddrBt");
        QStringList after;
        for (const PDevice& d : mod->DeviceList) after << d->AdrS;
        EXPECT_EQ(after, c.after) << c.modId;
        EXPECT_EQ(mod->AdrS, u"XYZ0009999"_s);
        // The serial number takes the new address as well, not just AdrS.
        EXPECT_EQ(mod->SerNo, u"XYZ0009999"_s);
    }
    // No at the warning, or a cancelled input, changes nothing.
    const PPSModul mod = module(6884, {u"ABC0001234:12"_s});
    auto shell = open(6884, mod);
    prompts.answers = {MessageAnswer::No};
    click(*shell, "ChangeAddrBt");
    prompts.answers = {MessageAnswer::Yes};
    // An empty optional stands for a cancelled input, so the change stops after the warning has
    // been accepted.
    prompts.inputs = {std::nullopt};
    click(*shell, "ChangeAddrBt");
    EXPECT_EQ(mod->AdrS, u"ABC0001234"_s);
    EXPECT_EQ(mod->DeviceList[0]->AdrS, u"ABC0001234:12"_s);
    EXPECT_TRUE(prompts.messages.back().startsWith(u"Die Funktion zur Adressänderung"_s));
}

TEST_F(CompositeTest, SmallShellsOpenTheirRangesOnlyForTheirTypes) {
    struct Case {
        int editPgm;
        std::uint32_t modId;
        std::vector<const char*> clicks;
        std::vector<Opened> opened;
        QString title;
    };
    // The first row uses the weather dialog with 6652, a type it does not know: the dialog opens
    // with its title, yet both buttons stay without effect. The 6514 row shows that one program
    // number serves several types.
    const Case cases[] = {
        {6651, 6652, {"SensorBt", "RainDetBt"}, {}, u"Wetterstation"_s},
        {6651, 6651, {"SensorBt", "RainDetBt"}, {{Analog, -1, -1}, {BinSensor, 3, 3}}, u"Wetterstation"_s},
        {6512, 6512, {"MotionSensorBt", "BrightnessSenBt"}, {{BinSensor, 0, 2}, {Analog, 3, 3}}, u"Bewegungsmelder"_s},
        {6510, 6514, {"MotionSensorBt", "BrightnessSenBt"}, {{BinSensor, 0, 0}, {Analog, 1, 1}}, u"Bewegungsmelder"_s},
        {6595, 6595, {"AktorBt", "Sensoren"}, {{BinAktor, 0, 1}, {BinSensor, 2, 4}}, u"Sirenen- und Blitzansteuerung"_s},
        {6301, 6025, {"AktorBt", "SwitchSensorsBt"}, {{BinAktor, 2, 3}, {BinSensor, 0, 1}}, u"LED Status-Anzeige"_s},
        {6301, 6320, {"AktorBt", "SwitchSensorsBt"}, {{BinAktor, 16, 31}, {BinSensor, 0, 15}}, u"LED Status-Anzeige"_s},
    };
    for (const Case& c : cases) {
        const PPSModul mod = module(c.modId, {u"ABC0001234:1"_s});
        auto shell = open(c.editPgm, mod);
        EXPECT_EQ(shell->windowTitle(), c.title);
        for (const char* name : c.clicks) click(*shell, name);
        EXPECT_EQ(openedBy(*shell), c.opened) << c.editPgm << '/' << c.modId;
        // The class name comes with its namespace; the part after the last :: is kept, which gives
        // a picture name such as TMotionDetF-6512.
        picture(*shell, QString::fromLatin1(shell->metaObject()->className()).section(QStringLiteral("::"), -1) + u"-%1"_s.arg(c.modId));
    }
    const PPSModul motion = module(6512, {u"A:1"_s});
    // The text set in Init for 6512 replaces the one from the constructor.
    EXPECT_EQ(open(6512, motion)->findChild<QPushButton*>(u"MotionSensorBt"_s)->text(), u"Taster/Bewegungsmelder"_s);
    const PPSModul leds = module(6025, {u"A:1"_s});
    EXPECT_EQ(open(6301, leds)->findChild<QPushButton*>(u"AktorBt"_s)->text(), u"Aktoren"_s);
    // A program number without a composite editor gives null; the hook can be empty because no
    // shell exists to call it.
    EXPECT_EQ(CreateCompositeEditor(model, folder.path(), 1, leds, {}), nullptr);
}

TEST_F(CompositeTest, IoModuleSwitchesAChannelBetweenSensorAndActuator) {
    // The definition has one entry for input and one for output, so a channel of this type can be
    // completed as either kind.
    std::vector<std::string> lines{"6801;1VI;<I>,S,2,0,,2,10,1,0,SWITCH,PRESS,0,2001,,0;<O>,A,1,0,,1,2,1,0,SWITCH,STATE,1,2001,,0"};
    // The file must be in the folder that open passes as program directory, and written and closed
    // before the first switch. The 6000 in its name is the SysID that module sets by default.
    QFile file(folder.filePath(u"DEV6000.QVX"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(ScrambleFileText(lines)));
    file.close();
    const PPSModul mod = module(6801, {u"ABC0001234:1"_s, u"ABC0001234:2"_s});
    // HdwTyp 2 is shown as sensor, as is any value other than 1.
    mod->DeviceList[0]->ObjP->HdwTyp = 2;
    auto shell = open(6801, mod);
    auto* box = shell->findChild<QListWidget*>(u"ChannelBox"_s);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->item(0)->text(), u"Modul1_K1 - Sensor"_s);
    // A row is selected right after opening, though there was no earlier row to return to.
    EXPECT_EQ(box->currentRow(), 0);
    EXPECT_TRUE(shell->findChild<QRadioButton*>(u"DevKindSensor"_s)->isChecked());
    // click sends the clicked signal and so runs the switch; setChecked would only change the look
    // of the button.
    shell->findChild<QRadioButton*>(u"DevKindAktor"_s)->click();
    // The reference is used across both switches, so the test also relies on the device being
    // changed in place and not replaced.
    const TDevice& d = *mod->DeviceList[0];
    EXPECT_EQ(d.HdwTyp, 1);
    // STATE comes from the output entry of the definition file, which shows that the device was
    // filled again and not just given another type.
    EXPECT_EQ(d.ValueType, u"STATE"_s);
    EXPECT_EQ(box->item(0)->text(), u"Modul1_K1 - Aktor"_s);
    shell->findChild<QRadioButton*>(u"DevKindSensor"_s)->click();
    EXPECT_EQ(d.ObjP->ExecEvent, 5);
    EXPECT_DOUBLE_EQ(d.ObjP->AllVal, 3);
    click(*shell, "EditBt");
    // The editor gets the selected channel alone, so row 0 gives 0 for both ends.
    EXPECT_EQ(openedBy(*shell), (std::vector<Opened>{{BinSensor, 0, 0}}));
    picture(*shell, u"TIOModulF-6801"_s);
    // No message means that both switches found what they needed in the definition.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

TEST_F(CompositeTest, MultiIoModuleOffersTheKindsItsChannelsAllow) {
    // A type other than 6065 leaves the list empty even though the module has a channel. This
    // module takes the name Modul1, so the one below is Modul2.
    const PPSModul other = module(6066, {u"A:1"_s});
    EXPECT_EQ(open(6995, other)->findChild<QListWidget*>(u"ChannelBox"_s)->count(), 0);

    const PPSModul mod = module(6065, {u"ABC0001234:1"_s, u"ABC0001234:2"_s});
    mod->DeviceList[0]->HdwDetail = u'V';
    mod->DeviceList[0]->HdwPoss = u"VIF"_s;
    mod->DeviceList[1]->HdwDetail = u'K';
    mod->DeviceList[1]->HdwPoss = u"KO"_s;
    mod->DeviceList[1]->HdwTyp = 1;
    // Cleared just before opening, so the check below proves that opening the dialog sets it.
    model.ProjectChanged = false;
    auto shell = open(6995, mod);
    EXPECT_TRUE(model.ProjectChanged);
    auto* box = shell->findChild<QListWidget*>(u"ChannelBox"_s);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->item(0)->text(), u"Modul2_K1 - Analogeingang"_s);
    EXPECT_EQ(box->item(1)->text(), u"Modul2_K2 - Ausgang Freq."_s);
    auto* kinds = shell->findChild<QComboBox*>(u"DeviceTypeCB"_s);
    QStringList offered;
    for (int i = 0; i < kinds->count(); ++i) offered << kinds->itemText(i);
    // The kinds come in the fixed order I, F, V and not in the order of "VIF".
    EXPECT_EQ(offered, QStringList({u"Digitaleingang"_s, u"Eingang Frequenz"_s, u"Analogeingang"_s}));
    EXPECT_EQ(kinds->currentText(), u"Analogeingang"_s);
    picture(*shell, u"TMultiIOModulF-6065"_s);
    box->setCurrentRow(1);
    click(*shell, "EditBt");
    click(*shell, "BinActuatorBt");
    // Letter K opens the actuator editor on the selected channel 1 alone, while the button for all
    // actuators asks for 0 to 13 whatever row is selected and however many devices the module has.
    EXPECT_EQ(openedBy(*shell), (std::vector<Opened>{{BinAktor, 1, 1}, {BinAktor, 0, 13}}));
}

} // namespace

} // namespace quintor
