// Learning addresses from device telegrams: the FHZ interface program started in
// configuration mode, the registration and its undoing, and each editor's rules.

#include "config/devedit/ASensorFHZF.h"
#include "config/devedit/BinAktorFS20F.h"
#include "config/devedit/BinSensorFS20F.h"
#include "config/model/ProjectFileWriter.h"
#include "testsupport/windows/DevEditFixture.h"
#include "testsupport/windows/ShippedModules.h"

#include "controls/ELVSpezInp.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>

#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

namespace quintor {

namespace {

class AddressLearningTest : public DevEditFixture {
protected:
    bool fhzEvent(const char* kind, const char* address, XmlRpc::XmlRpcValue value) {
        return SimCall(TestPort(12000), "sim.event", XmlRpc::Params({kind, address, value}));
    }
    // The ids the program's log shows registered, in order.
    QStringList registeredIds(const QString& log) {
        static const QRegularExpression line(QStringLiteral("^\\d+ \\d+ init \\[([^,]*),([^\\]]*)\\]$"));
        QStringList ids;
        for (const QString& text : LogLines(log))
            if (const auto m = line.match(text); m.hasMatch()) ids << m.captured(2);
        return ids;
    }
    // Presses button at a peer that accepts and never answers (no deadline but
    // "Abbruch"): the cancel window shows prompt, its "Abbruch" ends the talk at
    // once without a message, the editor usable again; the call given up ends
    // with the peer, and its late end shows nothing.
    void cancelTheConnection(QWidget& editor, const char* button, std::unique_ptr<SilentListener> peer,
                             const QString& prompt, const QString& shot) {
        onlyCancelEndsPeerCalls();
        QString shown;
        cancelOnceShown(editor, shown, shot);
        press(editor, button);
        EXPECT_EQ(shown, prompt);
        EXPECT_FALSE(cancelWindow(editor)->isVisible());
        EXPECT_TRUE(child<QPushButton>(editor, button)->isEnabled());
        EXPECT_TRUE(child<QPushButton>(editor, "OKBtn")->isEnabled());
        endSilentPeer(std::move(peer));
        EXPECT_FALSE(cancelWindow(editor)->isVisible());
    }
    // The lines a save writes for the module and its channels' objects.
    std::string savedLines(TPSModul& module) {
        std::string out = ModuleFileText(model, module);
        for (const PDevice& cell : module.DeviceList)
            if (cell && cell->ObjP) out += ObjectFileText(model, *cell->ObjP);
        return out;
    }
    // A module of EnOcean rocker keys beside the running gateway "Eno".
    PPSModul enoKeys(int keys, const QString& name = QStringLiteral("Wippe")) {
        PPSModul module = addModule(name, 6500, keys, 14000);
        for (const PDevice& dev : module->DeviceList)
            dev->ValueType = QStringLiteral("F6");
        return module;
    }
    PPSModul keyModule(int keys) {
        PPSModul module = addModule(QStringLiteral("Fernbedienung"), 2401, keys);
        for (const PDevice& dev : module->DeviceList)
            dev->ValueType = QStringLiteral("PRESS");
        return module;
    }
    // The editor shown on a key module of keys channels at an FHZ2000 interface.
    std::unique_ptr<TBinSensorFS20F> fs20Keys(int keys) {
        installFhzProgram(QStringLiteral("Ambrel2"));
        addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
        PPSModul module = keyModule(keys);
        auto editor = std::make_unique<TBinSensorFS20F>(services);
        editor->Init({.module = module, .modId = module->ModID});
        editor->show();
        return editor;
    }
};

TEST_F(AddressLearningTest, Fs20KeysAreLearnedRowByRowInConfigurationMode) {
    installFhzProgram(QStringLiteral("Ambrel2"));
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = keyModule(4);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    ASSERT_EQ(editor.keyLayout(), 0);
    editor.SelectCell(1, 1);

    whenWaiting(editor, [&] {
        picture(*cancelWindow(editor), QStringLiteral("LearnCancelF"));
        EXPECT_EQ(
            child<QLabel>(*cancelWindow(editor), "TextLb")->text(),
            QStringLiteral("Warte auf Adresse\nBitte betätigen Sie die entsprechende Taste des Moduls"));
        EXPECT_TRUE(fhzEvent("FS20", "6500C2", 18));
    });
    when([&] { return !editor.cell(2, 2).startsWith(QStringLiteral("1111")); },
         [&] { EXPECT_TRUE(fhzEvent("INST-TIMEOUT", "", 0)); });
    // The second key goes into the next row, whatever that row held.
    when([&] { return editor.cell(2, 1) == QStringLiteral("2322 1111 - 4113"); },
         [&] { EXPECT_TRUE(fhzEvent("FS20", "6500C3", 18)); });
    cancelAfterTimeout(editor);
    press(editor, "RecAdrBt");

    const QStringList args = LogLines(programLog(QStringLiteral("Ambrel2")));
    ASSERT_FALSE(args.isEmpty());
    EXPECT_TRUE(args.front().endsWith(QStringLiteral("args 2 127.0.0.1:2110|CFG")))
        << args.front().toStdString();
    EXPECT_EQ(editor.keyLayout(), 2); // code 18: single keys
    EXPECT_EQ(editor.dataRows(), 4);
    EXPECT_EQ(editor.cell(2, 1), QStringLiteral("2322 1111 - 4113"));
    EXPECT_EQ(editor.cell(2, 2), QStringLiteral("2322 1111 - 4114"));
    EXPECT_EQ(module->DeviceList[0]->ObjP->ObjTyp, QStringLiteral("Taster2"));
    EXPECT_EQ(prompts.messages, QStringList(QStringLiteral(
                                    "Es wurde bisher keine gültige Meldung zu dem aktuellen Modul empfangen. "
                                    "Daher hat das FHZ2000-Interface den Konfigurationsvorgang beendet.")));
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(editor, "OKBtn")->isEnabled());
    picture(editor, QStringLiteral("BinSensorFS20F"));

    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("6500C2"));
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("6500C3"));
    EXPECT_EQ(module->ZInfo, 2);
    // Closing unregisters: the empty id follows "10070".
    ASSERT_TRUE(WaitUntil([&] { return registeredIds(programLog(QStringLiteral("Ambrel2"))).size() == 2; }));
    EXPECT_EQ(registeredIds(programLog(QStringLiteral("Ambrel2"))),
              QStringList({QStringLiteral("10070"), QString()}));
}

TEST_F(AddressLearningTest, WithoutInterfaceNothingIsStartedAndTheUserIsTold) {
    PPSModul module = keyModule(2);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    press(editor, "RecAdrBt");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(
        prompts.messages[0].startsWith(QStringLiteral("Es konnte keine Verbindung zu einem Interface")));
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
}

// Key learning with the central (and its interface program) gone: one message, naming
// the interface and its address, with the hint.
TEST_F(AddressLearningTest, KeyLearningWithTheCentralGoneTellsOnceNamingTheAddress) {
    model.EinstData.DravxInCent = true; // the programs run in the central: none is started here
    model.EinstData.IPCentr = QStringLiteral("127.0.0.1");
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = keyModule(2);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    press(editor, "RecAdrBt");
    ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.join(u'|').toStdString();
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Fehler beim Verbindungsaufbau mit dem FHZ2000-Interface (")))
        << prompts.messages[0].toStdString();
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("Es konnte keine Verbindung zu einem Interface")));
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
}

TEST_F(AddressLearningTest, EnOceanRockerKeyStoresSenderAndKey) {
    const QString log = enoLog();
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    PPSModul module = addModule(QStringLiteral("Wippe"), 6500, 2, 14000);
    for (const PDevice& dev : module->DeviceList)
        dev->ValueType = QStringLiteral("F6");
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    EXPECT_EQ(editor.headerText(0), QStringLiteral("Taste"));
    EXPECT_TRUE(child<QGroupBox>(editor, "RCModeRG")->isHidden());
    editor.SelectCell(1, 2); // the last row: one telegram ends the wait
    child<QComboBox>(editor, "InterfCB")->setCurrentIndex(0);
    whenWaiting(editor, [&] {
        EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0187A2F5", 48, 0})));
        EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0187A2F5", 112, 2})));
    });
    cancelAfterTimeout(editor);
    press(editor, "RecAdrBt");
    EXPECT_EQ(editor.cell(2, 2), QStringLiteral("0187A2F5:2"));
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("0187A2F5:2"));
    // Teach-in mode 1 on learning, mode 2 when the editor closes.
    // The teach-in mode ends after the editor has closed.
    ASSERT_TRUE(WaitUntil([&] { return LogLines(log).filter(QStringLiteral("enoconfig")).size() >= 2; }));
    const QStringList configs = LogLines(log).filter(QStringLiteral("enoconfig"));
    ASSERT_EQ(configs.size(), 2) << LogLines(log).join(u'\n').toStdString();
    EXPECT_TRUE(configs[0].endsWith(QStringLiteral(",1]")));
    EXPECT_TRUE(configs[1].endsWith(QStringLiteral(",2]")));
}

// The keys learned and the gateway they came through are held in the editor: Escape
// leaves the module's and its objects' lines byte for byte as they were, OK writes them.
TEST_F(AddressLearningTest, EnOceanKeysLearnedThenEscapeWriteNothing) {
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    PPSModul module = enoKeys(2);
    const std::string before = savedLines(*module);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Escape");
        TBinSensorFS20F editor(services);
        editor.Init({.module = module, .modId = module->ModID});
        editor.show();
        editor.SelectCell(1, 1);
        child<QComboBox>(editor, "InterfCB")->setCurrentIndex(0);
        // One key per row: the first row's, then (the row moved on) the second's.
        whenWaiting(editor, [&] {
            EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0187A2F5", 48, 1})));
            when([&] { return !editor.cell(2, 1).isEmpty(); }, [&] {
                EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0187A2F6", 48, 2})));
            });
        });
        cancelAfterTimeout(editor);
        press(editor, "RecAdrBt");
        EXPECT_EQ(editor.cell(2, 1), QStringLiteral("0187A2F5:1"));
        EXPECT_EQ(editor.cell(2, 2), QStringLiteral("0187A2F6:2"));
        if (!ok) {
            QTest::keyClick(&editor, Qt::Key_Escape);
            EXPECT_FALSE(editor.isVisible());
            EXPECT_EQ(savedLines(*module), before);
            continue;
        }
        click(editor, "OKBtn");
        EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("0187A2F5:1"));
        EXPECT_EQ(module->DeviceList[1]->AdrS, QStringLiteral("0187A2F6:2"));
        EXPECT_EQ(module->DeviceList[0]->HdwInterf, QStringLiteral("Eno"));
        EXPECT_EQ(module->DeviceList[1]->HdwInterf, QStringLiteral("Eno"));
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// A learning the gateway's end cut short binds nothing: the gateway gone before the
// teach-in (one message naming it), or gone while the editor waits for a key
// ("Abbruch"); OK then leaves the channel without gateway and address as it was.
TEST_F(AddressLearningTest, EnOceanLearningCutByTheGatewaysEndBindsNothing) {
    for (const bool goneBefore : {true, false}) {
        SCOPED_TRACE(goneBefore ? "gone before" : "gone while waiting");
        ASSERT_NO_FATAL_FAILURE(startEnoGateway());
        PPSModul module = enoKeys(2, goneBefore ? QStringLiteral("Vorher") : QStringLiteral("Waehrend"));
        const std::string before = savedLines(*module);
        prompts.messages.clear();
        TBinSensorFS20F editor(services);
        editor.Init({.module = module, .modId = module->ModID});
        editor.show();
        editor.SelectCell(1, 1);
        child<QComboBox>(editor, "InterfCB")->setCurrentIndex(0);
        if (goneBefore) {
            enoGateway.reset();
        } else {
            whenWaiting(editor, [&] {
                enoGateway.reset();
                child<QPushButton>(*cancelWindow(editor), "CancelBt")->click();
            });
            cancelAfterTimeout(editor);
        }
        press(editor, "RecAdrBt");
        if (goneBefore) {
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("Eno (127.0.0.1)")))
                << prompts.messages[0].toStdString();
        }
        click(editor, "OKBtn");
        EXPECT_TRUE(module->DeviceList[0]->HdwInterf.isEmpty());
        EXPECT_EQ(savedLines(*module), before);
        model.HdwInterfList.clear();
    }
}

// The wait names the gateway it listens through and notices its end: the
// learning ends with a message naming it, not by "Abbruch" (pressed after 15 s).
TEST_F(AddressLearningTest, AnEnOceanGatewayEndedMidWaitEndsTheWaitNamingIt) {
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    PPSModul module = addModule(QStringLiteral("Wippe"), 6500, 2, 14000);
    for (const PDevice& dev : module->DeviceList)
        dev->ValueType = QStringLiteral("F6");
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    editor.SelectCell(1, 1);
    child<QComboBox>(editor, "InterfCB")->setCurrentIndex(0);
    QElapsedTimer ended;
    whenWaiting(editor, [&] {
        EXPECT_EQ(child<QLabel>(*cancelWindow(editor), "TextLb")->text(),
                  QStringLiteral("Warte auf Adresse\nBitte betätigen Sie die entsprechende Taste des Moduls\n"
                                 "(über das Gateway Eno, 127.0.0.1)"));
        enoGateway.reset();
        ended.start();
    });
    cancelAfterTimeout(editor);
    press(editor, "RecAdrBt");
    const qint64 toldAfter = ended.elapsed();
    EXPECT_EQ(prompts.messages,
              QStringList(QStringLiteral("Das Gateway Eno (127.0.0.1) antwortet nicht mehr, das "
                                         "Warten auf die Adresse wurde beendet.")));
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(editor, "RecAdrBt")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(editor, "OKBtn")->isEnabled());
    RecordProperty("toldAfterMs", static_cast<int>(toldAfter));
}

TEST_F(AddressLearningTest, HmsSensorTakesOnlyItsOwnTypeNumber) {
    installFhzProgram(QStringLiteral("Ambrel2"));
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Thermo"), 2705, 1);
    module->DeviceList[0]->ValueType = QStringLiteral("TEMPERATURE");
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    whenWaiting(editor, [&] {
        EXPECT_TRUE(fhzEvent("INSTHMS", "2B", "true")); // not a number: skipped
        EXPECT_TRUE(fhzEvent("INSTHMS", "2C", 4));      // another sensor type
        EXPECT_TRUE(fhzEvent("INSTHMS", "1A", 5));
    });
    cancelAfterTimeout(editor);
    press(editor, "WaitForAddrBt");
    EXPECT_EQ(child<QLineEdit>(editor, "AddressEd")->text(), QStringLiteral("26"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Plain});
    click(editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("1A"));
}

// The configuration-mode program reports to the engine address it was started
// with: a changed address starts it anew rather than keeping the first one. It
// runs on this PC, so it is given the loopback callback address, whatever the
// PC's network address is.
TEST_F(AddressLearningTest, TheFhzProgramFollowsAChangedEngineAddress) {
    installFhzProgram(QStringLiteral("Ambrel2"));
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    model.EinstData.IPAdrOwn = QStringLiteral("192.0.2.17");
    PPSModul module = addModule(QStringLiteral("Thermo"), 2705, 1);
    const auto learn = [&] {
        TASensorFHZF editor(services);
        editor.Init({.module = module, .modId = module->ModID});
        editor.show();
        whenWaiting(editor, [&] { EXPECT_TRUE(fhzEvent("INSTHMS", "1A", 5)); });
        cancelAfterTimeout(editor);
        press(editor, "WaitForAddrBt");
        EXPECT_EQ(child<QLineEdit>(editor, "AddressEd")->text(), QStringLiteral("26"));
    };
    learn();
    model.EinstData.PortDravx = 2111;
    learn();
    const QStringList starts =
        LogLines(programLog(QStringLiteral("Ambrel2"))).filter(QStringLiteral(" args "));
    ASSERT_EQ(starts.size(), 2) << starts.join(u'\n').toStdString();
    EXPECT_TRUE(starts[0].endsWith(QStringLiteral("args 2 127.0.0.1:2110|CFG"))) << starts[0].toStdString();
    EXPECT_TRUE(starts[1].endsWith(QStringLiteral("args 2 127.0.0.1:2111|CFG"))) << starts[1].toStdString();
    const QStringList inits =
        LogLines(programLog(QStringLiteral("Ambrel2"))).filter(QStringLiteral(" init [xmlrpc:"));
    ASSERT_FALSE(inits.isEmpty());
    for (const QString& line : inits)
        EXPECT_TRUE(line.contains(QStringLiteral(" init [xmlrpc://127.0.0.1:"))) << line.toStdString();
}

TEST_F(AddressLearningTest, CancelLeavesTheAddressAsItWas) {
    installFhzProgram(QStringLiteral("Ambrel2"));
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    PPSModul module = addModule(QStringLiteral("Zaehler"), 2765, 1);
    module->DeviceList[0]->AdrS = QStringLiteral("07");
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    whenWaiting(editor, [&] {
        EXPECT_TRUE(fhzEvent("INST-EM-DEV", "09", 2)); // belongs to 2755
        QTimer::singleShot(300, [&] { child<QPushButton>(*cancelWindow(editor), "CancelBt")->click(); });
    });
    press(editor, "WaitForAddrBt");
    EXPECT_EQ(child<QLineEdit>(editor, "AddressEd")->text(), QStringLiteral("07"));
    EXPECT_TRUE(module->DeviceList[0]->IData.empty());
}

TEST_F(AddressLearningTest, Fhz1xxxProgramGetsItsComPortFirst) {
    installFhzProgram(QStringLiteral("Ambrel1"));
    addFhz(QStringLiteral("FHZ1300"), ITypeFHZ1000, QStringLiteral("/dev/ttyUSB0"));
    PPSModul module = addModule(QStringLiteral("Wasser"), 2760, 1);
    TASensorFHZF editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    whenWaiting(editor, [&] {
        EXPECT_TRUE(SimCall(TestPort(12001), "sim.event", XmlRpc::Params({"INST-ES-DEV", "0D", 1})));
    });
    cancelAfterTimeout(editor);
    press(editor, "WaitForAddrBt");
    const QStringList lines = LogLines(programLog(QStringLiteral("Ambrel1")));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("args 3 /dev/ttyUSB0|127.0.0.1:2110|CFG")))
        << lines.front().toStdString();
    EXPECT_EQ(child<QLineEdit>(editor, "AddressEd")->text(), QStringLiteral("0D"));
    EXPECT_EQ(module->DeviceList[0]->IData, std::vector<int>{1});
    editor.reject();
    ASSERT_TRUE(WaitUntil([&] { return registeredIds(programLog(QStringLiteral("Ambrel1"))).size() == 2; }));
    EXPECT_EQ(registeredIds(programLog(QStringLiteral("Ambrel1"))),
              QStringList({QStringLiteral("10071"), QString()}));
}

TEST_F(AddressLearningTest, EnOceanActuatorReceivesItsAddressAndEndsTheTeachIn) {
    const QString log = enoLog();
    ASSERT_NO_FATAL_FAILURE(startEnoGateway());
    PPSModul module = addModule(QStringLiteral("Dose"), 14010, 1, 14000, 10050);
    auto editor = std::make_unique<TBinAktorFS20F>(services);
    editor->Init({.module = module, .modId = module->ModID});
    editor->show();
    EXPECT_EQ(child<QPushButton>(*editor, "SendAddrBt")->text(), QStringLiteral("Adresse empfangen"));
    child<QComboBox>(*editor, "InterfCB")->setCurrentIndex(0);
    whenWaiting(*editor, [&] {
        EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"F6", "0181B2C3", 112, 3})));
        EXPECT_TRUE(SimCall(TestPort(14000), "sim.telegram", XmlRpc::Params({"A5", "0181B2C4", 8, 0})));
    });
    cancelAfterTimeout(*editor);
    press(*editor, "SendAddrBt");
    EXPECT_EQ(child<TELVSpezInp>(*editor, "AdressEd")->text(), QStringLiteral("0181B2C4"));
    EXPECT_TRUE(child<QPushButton>(*editor, "SendAddrBt")->isEnabled());
    click(*editor, "OKBtn");
    EXPECT_EQ(module->DeviceList[0]->AdrS, QStringLiteral("0181B2C4"));
    EXPECT_EQ(module->DeviceList[0]->HdwInterf, QStringLiteral("Eno"));
    // The teach-in mode ends after the editor has closed.
    ASSERT_TRUE(WaitUntil([&] { return LogLines(log).filter(QStringLiteral("enoconfig")).size() >= 2; }));
    const QStringList configs = LogLines(log).filter(QStringLiteral("enoconfig"));
    ASSERT_EQ(configs.size(), 2) << LogLines(log).join(u'\n').toStdString();
    EXPECT_TRUE(configs[1].endsWith(QStringLiteral(",2]")));
}

// A person presses the key seconds after the cancel window shows; meanwhile the
// editor is painted and takes input, and the cancel window stays up.
TEST_F(AddressLearningTest, AKeyPressedSecondsLaterIsTakenWhileTheEditorStaysUsable) {
    auto shown = fs20Keys(2);
    TBinSensorFS20F& editor = *shown;
    editor.SelectCell(1, 2);
    int ticks = 0; // the event loop runs: a timer of the window's thread keeps firing
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    whenWaiting(editor, [&] {
        QTimer::singleShot(3000, &editor, [&] {
            EXPECT_TRUE(cancelWindow(editor)->isVisible());
            EXPECT_GE(ticks, 20);
            EXPECT_FALSE(child<QPushButton>(editor, "RecAdrBt")->isEnabled());
            EXPECT_TRUE(fhzEvent("FS20", "6500C3", 18));
        });
    });
    cancelAfterTimeout(editor);
    press(editor, "RecAdrBt");
    EXPECT_EQ(editor.cell(2, 2), QStringLiteral("2322 1111 - 4114"));
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(editor, "RecAdrBt")->isEnabled());
}

// "Abbruch" after the first of two keys: the first stays learned, the second row
// keeps what it had, and a press after the cancel changes nothing.
TEST_F(AddressLearningTest, CancelInTheMiddleKeepsWhatWasLearnedAndIgnoresLaterPresses) {
    auto shown = fs20Keys(2);
    TBinSensorFS20F& editor = *shown;
    editor.SelectCell(1, 1);
    const QString secondBefore = editor.cell(2, 2);
    whenWaiting(editor, [&] { EXPECT_TRUE(fhzEvent("FS20", "6500C2", 18)); });
    when([&] { return editor.cell(2, 1) == QStringLiteral("2322 1111 - 4113"); },
         [&] {
             QTimer::singleShot(1500, &editor,
                                [&] { child<QPushButton>(*cancelWindow(editor), "CancelBt")->click(); });
         });
    cancelAfterTimeout(editor);
    press(editor, "RecAdrBt");
    EXPECT_EQ(editor.cell(2, 1), QStringLiteral("2322 1111 - 4113"));
    EXPECT_EQ(editor.cell(2, 2), secondBefore);
    EXPECT_FALSE(cancelWindow(editor)->isVisible());
    EXPECT_TRUE(child<QPushButton>(editor, "OKBtn")->isEnabled());
    EXPECT_TRUE(fhzEvent("FS20", "6500C3", 18));
    QElapsedTimer settle;
    settle.start();
    WaitUntil([&] { return settle.elapsed() > 1000; });
    EXPECT_EQ(editor.cell(2, 2), secondBefore);
    EXPECT_EQ(beeps, std::vector<BeepKind>{BeepKind::Plain});
}

// Learning at an FHZ interface program or an EnOcean gateway that never answers
// can be cancelled while it connects, and says what it connects to.
// (The shipped FHZ types learn nothing from telegrams: a key module of the test's.)
TEST_F(AddressLearningTest, ConnectingToASilentFhzInterfaceProgramCanBeCancelled) {
    auto program = std::make_unique<SilentListener>(TestPort(12000));
    ASSERT_TRUE(program->port());
    addFhz(QStringLiteral("FHZ1"), ITypeFHZ2000, QStringLiteral("12345"));
    const PPSModul module = keyModule(2);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    editor.SelectCell(1, 1);
    cancelTheConnection(editor, "RecAdrBt", std::move(program),
                        QStringLiteral("Verbindung zum FHZ2000-Interface (127.0.0.1) wird aufgebaut …"),
                        QStringLiteral("LearnCancelF-silent-fhz"));
}

TEST_F(AddressLearningTest, ConnectingToAShippedEnOceanKeysSilentGatewayCanBeCancelled) {
    auto gateway = std::make_unique<SilentListener>(TestPort(14000));
    ASSERT_TRUE(gateway->port());
    addGateway(QStringLiteral("EnoStumm"), 100, 14000, QStringLiteral("127.0.0.1"), 14000);
    const PPSModul module =
        AddShippedModule(model, QStringLiteral("EO-TA4"), QStringLiteral("Taster"), QStringLiteral("EnoStumm"));
    ASSERT_TRUE(module);
    TBinSensorFS20F editor(services);
    editor.Init({.module = module, .modId = module->ModID});
    editor.show();
    editor.SelectCell(1, 1);
    // The gateway the module is bound to is shown as the editor opens.
    ASSERT_EQ(module->HdwInterf, QStringLiteral("EnoStumm"));
    EXPECT_EQ(child<QComboBox>(editor, "InterfCB")->currentText(), QStringLiteral("EnoStumm"));
    child<QComboBox>(editor, "InterfCB")->setCurrentIndex(0);
    ASSERT_EQ(child<QComboBox>(editor, "InterfCB")->currentText(), QStringLiteral("EnoStumm"));
    cancelTheConnection(editor, "RecAdrBt", std::move(gateway),
                        QStringLiteral("Verbindung zum Gateway EnoStumm (127.0.0.1) wird aufgebaut …"),
                        QStringLiteral("LearnCancelF-silent-enocean"));
    EXPECT_TRUE(child<QComboBox>(editor, "InterfCB")->isEnabled());
}

} // namespace

} // namespace quintor
