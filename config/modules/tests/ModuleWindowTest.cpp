// The module window without a central: the library and its filters, the manual
// add, the editor dispatch, deleting and resetting.

#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"
#include "config/modulelogic/EditorDispatch.h"
#include "config/modules/tests/ModuleWindowFixture.h"
#include "config/objedit/RelObjF.h"
#include "controls/ModalRun.h"
#include "testsupport/SilentListener.h"

#include <QLabel>
#include <QPushButton>

namespace quintor {

namespace {

// The same text answers an add, an edit and a delete when nothing is selected.
const QString kNoEntry = QString::fromUtf8("Kein Eintrag ausgewählt");

// Puts its own queued prompts into the model, so what the window says during a test is found in
// ask and not in the prompts of the base.
class ModuleWindowTest : public ModuleWindowFixture {
protected:
    // The prompts are exchanged only after the base has run InitAll and checked that it raised no
    // message.
    void SetUp() override {
        ModuleWindowFixture::SetUp();
        ask.takeProposal = true;
        model.setPrompts(&ask);
    }
    // A test's hook captures its local variables by reference, so it must not stay installed once
    // the test body has ended.
    void TearDown() override {
        SetModalHook({});
        ModuleWindowFixture::TearDown();
    }
    // A text that is not in the box gives index -1, which leaves the box without a choice, and the
    // list check that follows then fails.
    void chooseSystem(const char* system) {
        QComboBox* box = child<QComboBox>("SystemSelCB");
        box->setCurrentIndex(box->findText(QLatin1String(system)));
    }
    // Library lines read "type - description", so the type alone is matched as a prefix and the
    // first hit is taken.
    void chooseType(const QString& text) {
        QListWidget* box = child<QListWidget>("ModulAuswLB");
        const auto items = box->findItems(text, Qt::MatchStartsWith);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        box->setCurrentItem(items[0]);
        items[0]->setSelected(true);
    }
    QueuedPrompts ask; // takes the input dialog's proposal unless an entry is queued
};

// The catalogue has seven HomeMatic lines. XY-OTHER and HM-DUMMY drop out, which leaves five, and
// FX-ST1 from the second catalogue makes six. The order is not that of the file: HmIP-SMI is its
// second line but comes last of the five.
TEST_F(ModuleWindowTest, LibraryListsByFamilyAndRule) {
    EXPECT_EQ(window->windowTitle(), "Hardware-Module");
    EXPECT_EQ(child<QComboBox>("SystemSelCB")->currentText(), "Alle");
    const QStringList all = {"HM-LC-Sw1-FM - Schaltaktor 1-fach", "HMW-IO-12 - Wired Ein/Ausgabe",
                             "HM-RCV-50 - Virtuelle Tasten",      "HM-PB-999 - Ohne Kanaele",
                             "HmIP-SMI - Bewegungsmelder innen",  "FX-ST1 - Funk-Zwischenstecker"};
    EXPECT_EQ(listed("ModulAuswLB"), all);
    chooseSystem("FHZ2000");
    EXPECT_EQ(listed("ModulAuswLB"), QStringList({"FX-ST1 - Funk-Zwischenstecker"}));
    chooseSystem("HomeMatic");
    // The family filter keeps the order of the full list, so the first five entries are expected
    // unchanged.
    EXPECT_EQ(listed("ModulAuswLB"), all.mid(0, 5));
    // The hidden types still serve the lookups.
    EXPECT_EQ(model.ModuleRecIndex(6111) >= 0, true);
    window->show();
    picture("library");
}

// Covers the one-time warning, the numbering of proposed names, the refusal of taken and blank
// names, a type without devices and a click without a selection.
TEST_F(ModuleWindowTest, ManualAddProposesNumberedNamesAndWarnsOnce) {
    chooseType("HM-LC-Sw1-FM");
    // Answering No ends the first click without a module. The warning still counts as shown: the
    // next three clicks add at once and the message count stays at 1.
    ask.answers = {MessageAnswer::No};
    click("GetModulBtn");
    EXPECT_TRUE(model.ModulList.isEmpty());
    ASSERT_EQ(ask.messages.size(), 1);
    EXPECT_TRUE(ask.messages[0].startsWith("Die manuelle Modulauswahl ist nur sinnvoll"));
    for (int i = 0; i < 3; ++i)
        click("GetModulBtn");
    EXPECT_EQ(ask.messages.size(), 1);
    // The proposal is the fifth field of the catalogue line. The first free name is used:
    // Schalter, then Schalter1, then Schalter2.
    EXPECT_EQ(ask.proposals, QStringList({"Schalter", "Schalter1", "Schalter2"}));
    EXPECT_EQ(listed("Modulbox"), QStringList({"Schalter", "Schalter1", "Schalter2"}));
    EXPECT_EQ(model.ModulList.find("Schalter1")->DeviceList.size(), 1);

    // Taken and blank names are asked again; Cancel adds nothing.
    ask.inputs = {QStringLiteral("Schalter"), QStringLiteral("   "), std::nullopt};
    // One click uses up all three inputs: the taken name and the blanks each bring a message and a
    // new question, and the empty optional stands for Cancel. The count therefore stays at 3.
    click("GetModulBtn");
    EXPECT_EQ(ask.messages.mid(1), QStringList({"Dieser Eintrag existiert schon", "Kein Name eingegeben"}));
    EXPECT_EQ(model.ModulList.count(), 3);

    chooseType("HM-PB-999");
    click("GetModulBtn");
    ASSERT_TRUE(model.ModulList.contains("Ohne"));
    EXPECT_TRUE(model.ModulList.find("Ohne")->DeviceList.isEmpty());

    // clearSelection leaves the current item as it is, so this also shows that the add goes by the
    // selection and not by the current item.
    child<QListWidget>("ModulAuswLB")->clearSelection();
    ask.messages.clear();
    click("GetModulBtn");
    EXPECT_EQ(ask.messages, QStringList({kNoEntry}));
}

// Names must be unique in the whole project, not just among the modules the gateway filter shows.
TEST_F(ModuleWindowTest, ManualAddRefusesANameTheGatewayFilterHides) {
    CreateModule(model, "Schalter")->HdwInterf = "GW1";
    addGateway("GW1", 801, "127.0.0.1");
    addGateway("GW2", 801, "127.0.0.1");
    window->show();
    window->RefreshBox();
    // Entry 2 of the filter is GW2, while the module belongs to GW1, so the list is empty although
    // the project holds a module.
    child<QComboBox>("InterfModulCB")->setCurrentIndex(2);
    ASSERT_TRUE(listed("Modulbox").isEmpty());
    child<QComboBox>("InterfaceCB")->setCurrentIndex(0); // the new module's gateway of the two
    chooseType("HM-LC-Sw1-FM");
    ask.inputs = {QStringLiteral("Schalter"), std::nullopt};
    click("GetModulBtn");
    // The proposal skips the hidden name; typing it is refused.
    EXPECT_EQ(ask.proposals, QStringList({"Schalter1", "Schalter"}));
    EXPECT_EQ(ask.messages.mid(1), QStringList({"Dieser Eintrag existiert schon"}));
    EXPECT_EQ(model.ModulList.count(), 1);
}

// Runs an editing click through its three outcomes: nothing selected, an editor found, and no
// editor for the module's number.
TEST_F(ModuleWindowTest, EditorDispatchRenamesAndEmptyListSaysSo) {
    click("EditModulBtn");
    EXPECT_EQ(ask.messages, QStringList({kNoEntry}));
    QStringList opened;
    // The editor is registered for the numbers 6001 to 6201. Flur has to reach it although its
    // type text, with the ending -2, is no line of the test catalogue; Wetter with 6652 lies above
    // the range and gets the message instead.
    RegisterModuleEditor(6001, 6201, "Aktoren HomeMatic", [&opened](const PPSModul& module, QWidget* owner) {
        opened << module->Name;
        EXPECT_TRUE(owner);
        // Renaming inside the editor is the hard case: afterwards both the list text and the
        // lookup by name have to follow the new name.
        module->Name = QStringLiteral("Umbenannt");
    });
    for (const char* name : {"Flur", "Wetter"})
        CreateModule(model, name);
    model.ModulList.find("Flur")->ModTyp = "HM-LC-Sw1-FM-2";
    model.ModulList.find("Wetter")->EditPgm = "6652"; // not in the catalogue: its own text; no editor yet
    window->RefreshBox();
    selectModule("Flur");
    click("EditModulBtn");
    EXPECT_EQ(opened, QStringList({"Flur"}));
    EXPECT_TRUE(child<QListWidget>("Modulbox")->findItems("Umbenannt", Qt::MatchExactly).size() == 1);
    EXPECT_TRUE(model.ModulList.contains("Umbenannt")); // the final refresh of the list texts
    // A module without an editor says so instead of doing nothing.
    ask.messages.clear();
    selectModule("Wetter");
    click("EditModulBtn");
    EXPECT_EQ(opened, QStringList({"Flur"}));
    EXPECT_EQ(ask.messages, QStringList({QStringLiteral("Kein Editor für \"Wetter\" vorhanden")}));
    // The registered function refers to the local list opened, so the same range and title are
    // added again with an empty function before that list goes away.
    moduleEditors().add(6001, 6201, "Aktoren HomeMatic", {});
}

// Three delete attempts on a module whose channel object a macro uses: left with OK, confirmed but
// then answered with No, and confirmed in full. Only the last one may change the project.
TEST_F(ModuleWindowTest, UsedModuleGoesOnlyThroughTheReferencesWindow) {
    chooseType("HM-LC-Sw1-FM");
    click("GetModulBtn");
    ASSERT_TRUE(model.ModulList.contains("Schalter"));
    // The name is copied out because it is needed after the module and its object have been
    // deleted.
    const QString channelObject = model.ModulList.find("Schalter")->DeviceList[0]->ObjP->ObjNam;
    const PPSObj macro = CreateObj(model, "Nachtlicht", true, false);
    // This macro line names the channel object, which is what makes the module count as used.
    macro->AnwList.add("-Nachtlicht:=" + channelObject);
    ask.messages.clear();

    int shown = 0;
    bool confirm = false;
    // The hook stands in for the modal loop, so no dialog waits for a person. It clicks a button
    // and hands the dialog's result back as if the user had closed it. The confirm flag chooses
    // the button for each attempt.
    SetModalHook([&](QDialog& dialog) {
        ++shown;
        auto* references = qobject_cast<TRelObjF*>(&dialog);
        EXPECT_TRUE(references);
        // The hook must return a value, so a fatal assertion cannot be used here; 0 equals
        // QDialog::Rejected.
        if (!references) return 0;
        EXPECT_EQ(references->windowTitle(),
                  QString::fromUtf8("Das Modul wird verwendet und kann nicht gelöscht werden"));
        EXPECT_FALSE(references->request().NoDeleteMsg); // offers "Löschen obwohl Bezüge vorhanden sind"
        EXPECT_GT(references->entryCount(), 0);
        if (confirm)
            references->findChild<QPushButton*>("DelConfirmBt")->click();
        else
            references->findChild<QPushButton*>("OKBtn")->click();
        return dialog.result();
    });
    selectModule("Schalter");
    click("DelModulBtn"); // left with OK: kept, nothing asked
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ask.messages.isEmpty());
    EXPECT_TRUE(model.ModulList.contains("Schalter"));

    // From here on the window's delete button is pressed, which leads to a second question. The
    // queued No must still keep the module.
    confirm = true;
    ask.answers = {MessageAnswer::No};
    selectModule("Schalter");
    click("DelModulBtn");
    EXPECT_EQ(ask.messages, QStringList({"Soll das Modul wirklich gelöscht werden?"}));
    EXPECT_EQ(ask.buttonsShown.back(), MessageButtons::YesNoDefaultNo); // Return keeps
    EXPECT_TRUE(model.ModulList.contains("Schalter"));

    // No answer is queued this time, so the prompts' default lets the deletion go ahead. The
    // channel object goes with the module even though the macro still names it.
    selectModule("Schalter");
    click("DelModulBtn");
    EXPECT_FALSE(model.ModulList.contains("Schalter"));
    EXPECT_FALSE(model.ObjList.contains(channelObject));
    EXPECT_EQ(child<QListWidget>("Modulbox")->count(), 0);
}

// Bad and Keller belong to GW1, Flur to GW2, so filtering by GW1 later hides exactly one module
// that "delete all" must still remove.
TEST_F(ModuleWindowTest, DeleteSelectsThePreviousEntryAndDeleteAllIgnoresTheFilter) {
    click("DelModulBtn");
    EXPECT_EQ(ask.messages, QStringList({kNoEntry}));
    for (auto [name, gateway] : {std::pair{"Bad", "GW1"}, {"Flur", "GW2"}, {"Keller", "GW1"}})
        CreateModule(model, name)->HdwInterf = gateway;
    addGateway("GW1", 801, "127.0.0.1");
    addGateway("GW2", 801, "127.0.0.1");
    window->show();
    window->RefreshBox();
    selectModule("Bad");
    QTest::keyClick(child<QListWidget>("Modulbox"), Qt::Key_Delete); // Del released in the list
    EXPECT_EQ(listed("Modulbox"), QStringList({"Flur", "Keller"}));
    // Bad was the first row and has no entry before it, so the selection falls on the new first
    // row.
    EXPECT_EQ(child<QListWidget>("Modulbox")->currentItem()->text(), "Flur");
    // Entry 1 of the filter is GW1. Bad is already deleted, which leaves Keller visible and Flur
    // hidden.
    child<QComboBox>("InterfModulCB")->setCurrentIndex(1);
    EXPECT_EQ(listed("Modulbox"), QStringList({"Keller"}));
    click("DelAllModulBtn");
    EXPECT_TRUE(model.ModulList.isEmpty());
    EXPECT_TRUE(listed("Modulbox").isEmpty());
}

// The peer reports a length of 31999992 and delivers no data. The import has to give up there: the
// recorded sizes hold just the first buffer, so no second call with a larger one was made.
TEST_F(ModuleWindowTest, ListTooLargeForTheLimitIsAMemoryOverflow) {
    addGateway("CCU-A", 801, "127.0.0.1");
    std::vector<int> sizes;
    ImportPeer peer;
    peer.deviceList = [&sizes](const QString&, int, int size) {
        sizes.push_back(size);
        return ImportPeer::ListReply{32000000 - 8, {}};
    };
    window->setImportPeer(peer);
    selectGateway(0);
    import("GetCentDevBt");
    EXPECT_EQ(sizes, std::vector<int>({kFirstListBuffer}));
    EXPECT_EQ(ask.messages, QStringList({QString::fromUtf8("Speicherüberlauf")}));
}

// An import that adds no module tells an empty list from no list read (the known
// devices are in ModuleImportWindowTest).
TEST_F(ModuleWindowTest, AnImportThatAddsNothingSaysWhy) {
    addGateway("Leer", 801, "127.0.0.1");
    addGateway("Ohne", 804, "127.0.0.1");
    window->InitAll();
    ImportPeer peer;
    // The same peer serves both cases, so the different texts come from the gateway types 801 and
    // 804 and not from the reply.
    peer.deviceList = [](const QString&, int, int) { return ImportPeer::ListReply{0, {}}; };
    window->setImportPeer(peer);
    // The index is the gateway's place in the box, and the first text only labels a failure
    // through SCOPED_TRACE.
    struct Case {
        const char* what;
        int gateway;
        const char* said;
    };
    const Case cases[] = {
        {"an empty list", 0, "Keine neuen Module: die gelesenen Gerätelisten enthalten keine Geräte."},
        {"a gateway without a list port", 1, "Keine neuen Module: es wurde keine Geräteliste gelesen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectGateway(c.gateway);
        // The prompts collect messages across passes, so the second case would otherwise also see
        // the text of the first.
        ask.messages.clear();
        import("GetCentDevBt");
        EXPECT_EQ(ask.messages, QStringList({QString::fromUtf8(c.said)}));
        EXPECT_TRUE(model.ModulList.isEmpty());
    }
}

// Cancelling in the middle of a two-list import must be all or nothing: the first list has been
// read completely, yet neither modules, objects nor the changed flag may show it.
TEST_F(ModuleWindowTest, AbbruchWhileAListIsReadLeavesTheProjectAsItWas) {
    // The radio list answers; the port of the HmIP list takes the call and stays silent.
    SimProcess central(QStringLiteral("SimCentral"),
                       {"--xmlrpc", QString::number(TestPort(2001)), "--devices",
                        fixture("radio.txt", "device ADDRESS=KEQ0000001;TYPE=HM-LC-Sw1-FM;"
                                             "CHILDREN=KEQ0000001:0|KEQ0000001:1\n")});
    ASSERT_TRUE(central.started());
    // A started process need not be listening yet, so the import waits until the port answers.
    ASSERT_TRUE(WaitForListener(TestPort(2001)));
    SilentListener silent(TestPort(2010));
    ASSERT_NE(silent.port(), 0);
    addGateway("CCU-A", 10, "127.0.0.1");
    selectGateway(0);
    // Setting up the gateway may have marked the project as changed. The flag is cleared here so
    // that the check after the cancel speaks for the import alone.
    model.ProjectChanged = false;
    const int objects = model.ObjList.count();
    QSignalSpy finished(window.get(), &TModulAuswF::importFinished);
    click("GetCentDevBt");
    const QLabel* status = child<QLabel>("ImportStatusLb");
    // The status names port 2010 once the import has moved on to the second list, so the cancel
    // cannot come too early, during the radio list.
    ASSERT_TRUE(WaitUntil([&] { return status->text().contains("Port 2010"); }, 30000)) << status->text().toStdString();
    // A person looks at it for a moment; the window paints and takes clicks meanwhile.
    QTest::qWait(1500);
    QPushButton* cancel = child<QPushButton>("ImportCancelBt");
    EXPECT_TRUE(cancel->isVisible() && cancel->isEnabled());
    EXPECT_FALSE(child<QPushButton>("GetCentDevBt")->isEnabled());
    // The silent port must hold the import open; had it ended during the wait, the cancel below
    // would test nothing.
    EXPECT_TRUE(finished.isEmpty());
    picture("import-reading");
    click("ImportCancelBt");
    // Checked without running the event loop again: the import has to end within the click on
    // cancel.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(model.ModulList.isEmpty()); // the radio list was read, and nothing of it taken
    EXPECT_EQ(model.ObjList.count(), objects);
    EXPECT_FALSE(model.ProjectChanged);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(child<QPushButton>("GetCentDevBt")->isEnabled());
    EXPECT_EQ(status->text(), QString::fromUtf8("Import abgebrochen; das Projekt ist unverändert."));

    // Without the silent port the next import takes the radio list.
    silent.close();
    import("GetCentDevBt");
    // The module's name is an underscore followed by the device address. That it arrives also
    // shows that a closed port for the second list does not discard the first.
    EXPECT_TRUE(model.ModulList.contains("_KEQ0000001"));
    EXPECT_FALSE(cancel->isVisible());
}

// The wait for a lamp gateway's lights has its "Abbruch": the exchange is dropped
// (its context goes), the gateway's lamps are left out, and the report says so.
TEST_F(ModuleWindowTest, AbbruchWhileALampGatewayIsAskedLeavesItsLampsOut) {
    addGateway("Hue", 500, "127.0.0.1");
    selectGateway(0);
    // A QPointer turns null when its object is destroyed, which is how the test sees that the
    // exchange was dropped.
    QPointer<QObject> exchange;
    DeviceTypeServices types;
    // The callback is never called, so the import stays waiting for the lamps until it is
    // cancelled.
    types.importLamps = [&exchange](int, QObject* context, std::function<void()>) { exchange = context; };
    window->setDeviceTypeServices(types);
    window->show();
    QSignalSpy finished(window.get(), &TModulAuswF::importFinished);
    click("GetCentDevBt");
    ASSERT_TRUE(WaitUntil([&] { return !exchange.isNull(); }, 30000));
    EXPECT_EQ(child<QLabel>("ImportStatusLb")->text(),
              QString::fromUtf8("Die Lampen von Hue werden gelesen …"));
    QPushButton* cancel = child<QPushButton>("ImportCancelBt");
    ASSERT_TRUE(cancel->isVisible() && cancel->isEnabled());
    picture("import-lamps");
    click("ImportCancelBt");
    // The context has to be destroyed during the click itself, as no event loop runs between the
    // click and this check.
    EXPECT_TRUE(exchange.isNull());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(ask.messages,
              QStringList(QString::fromUtf8("Das Lesen der Lampen von Hue wurde abgebrochen; von "
                                            "ihm wurde nichts übernommen.")));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(child<QPushButton>("GetCentDevBt")->isEnabled());
}

// A lamp gateway whose exchange adds no module (every lamp known, or no answer):
// the report says that nothing came from it.
TEST_F(ModuleWindowTest, ALampImportThatAddsNothingSaysSo) {
    addGateway("Hue", 500, "127.0.0.1");
    selectGateway(0);
    DeviceTypeServices types;
    // The callback is called at once, before importLamps returns, and no module was added. The
    // import must cope with an answer that arrives inside its own call.
    types.importLamps = [](int, QObject*, std::function<void()> done) { done(); };
    window->setDeviceTypeServices(types);
    window->show();
    import("GetCentDevBt");
    EXPECT_EQ(ask.messages,
              QStringList(QString::fromUtf8("Keine neuen Module: von Hue wurde keine neue Lampe übernommen.")));
}

// The key goes to the window itself, and the window is only hidden, not destroyed, so it can be
// shown again.
TEST_F(ModuleWindowTest, AltVHidesTheWindow) {
    window->show();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
}

// Works without the fixture: it loads the catalogue from the program's own folder instead of the
// test tables, and checks that InitAll starts with an empty module list.
TEST(ModuleWindowCatalogue, InitAllReadsTheShippedCatalogueAndStartsEmpty) {
    QTemporaryDir home;
    // Settings are looked up in the temporary folder, so the test neither reads nor changes those
    // of the person running it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    ProjectModel model;
    QueuedPrompts prompts;
    model.setPrompts(&prompts);
    ProgramSettings settings;
    settings.ProgramDir = HA_BIN_DIR;
    model.EnabledSystems = "HM;FHZ;";
    LoadStateInfoList(model);
    LoadTypStrRec(model);
    TModulAuswF window(model, settings);
    // This module exists before InitAll so that the empty list afterwards proves that InitAll
    // clears it.
    CreateModule(model, "Alt");
    window.InitAll();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(model.ModulList.isEmpty());
    EXPECT_FALSE(model.TypList.isEmpty());
    auto* system = window.findChild<QComboBox*>("SystemSelCB");
    // The entry for all systems plus one for each of the two enabled ones, HM and FHZ.
    EXPECT_EQ(system->count(), 3);
    system->setCurrentIndex(system->findText("HomeMatic"));
    const auto* library = window.findChild<QListWidget*>("ModulAuswLB");
    ASSERT_GT(library->count(), 0);
    EXPECT_TRUE(library->item(0)->text().startsWith("HM-"));
    // Locals are destroyed in reverse order, so the prompts go before the model, which must not
    // keep a pointer to them.
    model.setPrompts(nullptr);
}

} // namespace

} // namespace quintor
