// The FHZ page with SimFhz copied in as the interface programs, and the BidCoS
// service stand-in.

#include "config/hardware/tests/HardwareFixture.h"

#include "common/qt/SettingsStore.h"
#include "config/model/ModelObjects.h"
#include "config/model/ObjectOperations.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/BidCosService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <csignal>

namespace quintor {

namespace {

// Drives the FHZ and BidCos pages through their named child widgets and checks the outcome in the
// model, in the collected prompts and in the log the copied simulator writes into the scratch
// folder. The model is filled before show(), because showing the window already acts on it.
// Answers come through the event loop, so a test waits with a limit before it compares. Process
// ends are checked in /proc as well, apart from what the program manager says of itself.
class FhzPageTest : public HardwareFixture {
protected:
    // The address depends on the type: the 2000 entries carry a code such as 12345 or 0C2D, the
    // 2001 entries a COM port such as COM4.
    THdwInterface* addFhz(const QString& name, int type, const QString& address) {
        return addSimFhz(name, type, address);
    }
    // The PIDs of the programs running from our scratch folder.
    int runningFromFolder(const QString& name) {
        int count = 0;
        // Directories that are no process, such as /proc/sys, have no exe link. They give an empty
        // target that matches nothing, so the names need no check for digits. The same holds for a
        // process that ends between the listing and the reading.
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
            // The whole path is compared, so a program of the same name from another folder is not
            // counted. The file must still be there: Linux adds " (deleted)" to the link of a
            // removed program, and that would no longer match.
            if (exe == folder.path() + u'/' + name) ++count;
        }
        return count;
    }
};

// Follows the program through one whole life: started, asked for its count, registered for events,
// stopped by the button. Each stage needs the one before it, so the early waits are asserts.
TEST_F(FhzPageTest, Fhz2000ProgramGetsOneArgumentShowsItsCountAndStopsWithoutTrace) {
    installFhzProgram("Ambrel2");
    pcMode();
    addFhz("Keller", 2000, "12345");
    CountFHZInterfaces(model);
    hardware->show();
    EXPECT_TRUE(programs->start(TFhzProgram::Fhz2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programs->running(TFhzProgram::Fhz2000); }, 10000));
    // A running process may not have opened its port yet, so the listener is waited for apart from
    // the process.
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    EXPECT_TRUE(PeerServiceTestAccess::fhz2000StartedHere(*programs));
    const QStringList lines = LogLines(folder.path() + "/Ambrel2.log");
    // first() must not be called on an empty list, hence an assert and not an expectation.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(" args 1 127.0.0.1:2110")) << lines.first().toStdString();
    hardware->showPage("FHZ");
    // The panel asks the program for its count.
    QTest::mouseDClick(child<QLabel>("FHZ2000ServicePn"), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return child<QLabel>("FHZ2000ServicePn")->text() == "verbunden (1)"; }, 10000);
    // The wait above drops its result. If it ran out, this comparison fails and prints the text
    // the panel really shows.
    EXPECT_EQ(child<QLabel>("FHZ2000ServicePn")->text(), "verbunden (1)");
    picture("fhz");
    // Registered with the program, its FS20 and teach-in records arrive as events.
    PeerServiceTestAccess::setRegisterPause(*registration, 1);
    // The service is given the program's usual port 12000, while the test's own calls to the
    // simulator name the moved one, TestPort(12000). The answer comes through the done callback,
    // and resultOf hands it back as a value.
    EXPECT_EQ(resultOf<TProgramRegistration>(
                  [&](auto done) { registration->registerAtInterfaceProgram("FHZ2000", 12000, done); }),
              TProgramRegistration::Registered);
    // Emptied after the registration, so that only the two events sent below are counted and
    // compared.
    eventText.clear();
    EXPECT_TRUE(SimCall(TestPort(12000), "sim.event", XmlRpc::Params({"FS20", "1111 2222 - 1111", 18})));
    EXPECT_TRUE(SimCall(TestPort(12000), "sim.event", XmlRpc::Params({"INST-TIMEOUT", "0A1B", ""})));
    // Each record ends with a semicolon, so two semicolons mean both events have arrived.
    ASSERT_TRUE(WaitUntil([&] { return eventText.count(u';') == 2; }));
    // The fields change their order: sent as type, address, value, they arrive as interface name,
    // address, type, value. The number 18 stays a number and the empty value stays an empty
    // string.
    EXPECT_EQ(eventText,
              "[\"FHZ2000\",\"1111 2222 - 1111\",\"FS20\",18];[\"FHZ2000\",\"0A1B\",\"INST-TIMEOUT\",\"\"];");
    click("StopFHZ2000Bt");
    (void)QTest::qWaitFor([&] { return !programs->running(TFhzProgram::Fhz2000); }, 10000);
    (void)QTest::qWaitFor([&] { return child<QLabel>("FHZ2000ServicePn")->text() == "nicht aktiv"; }, 10000);
    EXPECT_EQ(child<QLabel>("FHZ2000ServicePn")->text(), "nicht aktiv");
    EXPECT_FALSE(programs->running(TFhzProgram::Fhz2000));
    EXPECT_EQ(runningFromFolder("Ambrel2"), 0);
    // One end command in the log shows that the program was told to end through its own interface,
    // and told once.
    EXPECT_TRUE(LogLines(folder.path() + "/Ambrel2.log").filter(" command [ENDPGM]").size() == 1);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    hardware->hide();
}

// An interface program started outside this program (here: SimFhz on its port)
// counts as running: the panel says so and "&Starten" starts no second copy.
TEST_F(FhzPageTest, AProgramAnsweringOnItsPortCountsAsRunning) {
    // The program is installed although it must not start. Without the file a start could not
    // succeed anyway, and the checks for a missing process and log would prove nothing.
    installFhzProgram("Ambrel2");
    pcMode();
    addFhz("Keller", 2000, "12345");
    CountFHZInterfaces(model);
    SimProcess outside(QStringLiteral("SimFhz"), {"--port", QString::number(TestPort(12000))});
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    hardware->show();
    hardware->showPage("FHZ");
    // Until the program's answer: a state that says so, and neither button usable.
    EXPECT_EQ(child<QLabel>("FHZ2000ServicePn")->text(), "wird geprüft …");
    EXPECT_FALSE(child<QPushButton>("StartFHZ2000Bt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("StopFHZ2000Bt")->isEnabled());
    (void)QTest::qWaitFor([&] { return child<QPushButton>("StopFHZ2000Bt")->isEnabled(); }, 10000);
    EXPECT_NE(child<QLabel>("FHZ2000ServicePn")->text(), "nicht aktiv");
    EXPECT_NE(child<QLabel>("FHZ2000ServicePn")->text(), "wird geprüft …");
    EXPECT_FALSE(child<QPushButton>("StartFHZ2000Bt")->isEnabled());
    EXPECT_TRUE(programs->start(TFhzProgram::Fhz2000)); // already running: success, nothing started
    // running() stays false although start() reports success, so it does not cover a program that
    // merely answers on the port.
    EXPECT_FALSE(programs->running(TFhzProgram::Fhz2000));
    EXPECT_EQ(runningFromFolder("Ambrel2"), 0);
    // A copy that started and ended at once would escape the /proc count, but it would have left
    // its log.
    EXPECT_FALSE(QFile::exists(folder.path() + "/Ambrel2.log"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    hardware->hide();
}

// Choosing "PC" starts the FHZ program with the engine address and port the
// window shows, before OK has stored them.
TEST_F(FhzPageTest, ChoosingPcStartsTheProgramWithWhatTheWindowShows) {
    installFhzProgram("Ambrel2");
    TEinstData& e = model.EinstData;
    e.IPDravx.clear(); // nothing stored yet
    e.IPAdrOwn = "127.0.0.1";
    e.PortDravx = 2110;
    e.DeactivateBidCos = true;
    PeerServiceTestAccess::setProgramStartPause(*programs, 1);
    addFhz("Keller", 2000, "12345");
    CountFHZInterfaces(model);
    hardware->show();
    QComboBox* types = child<QComboBox>("CentTypeCB");
    // The combo box signals only a change of index, so "PC" must not be the current entry already;
    // pcMode() is therefore not called in this test.
    types->setCurrentIndex(types->findText("PC"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programs->running(TFhzProgram::Fhz2000); }, 10000));
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    const QStringList lines = LogLines(folder.path() + "/Ambrel2.log");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(" args 1 127.0.0.1:2110")) << lines.first().toStdString();
    // No stop button is clicked here, so the test ends the program it caused to start.
    programs->closeStartedPrograms();
    hardware->hide();
}

// Escape closes as the close button does: the edits are stored and the FHZ poll
// timer stops.
TEST_F(FhzPageTest, EscapeClosesLikeTheCloseButton) {
    pcMode();
    hardware->show();
    // Started by hand: with a timer that never ran, the check after Escape would pass without
    // proving anything.
    child<QTimer>("CheckFHZ2000Timer")->start();
    QCheckBox* bidcos = child<QCheckBox>("DeactivateBidCosCB");
    bidcos->setChecked(false);
    child<QLineEdit>("OrvdMaxTempEd")->setText("23.5");
    QTest::keyClick(hardware.get(), Qt::Key_Escape);
    EXPECT_FALSE(hardware->isVisible());
    EXPECT_FALSE(child<QTimer>("CheckFHZ2000Timer")->isActive());
    EXPECT_FALSE(model.EinstData.DeactivateBidCos);
    EXPECT_DOUBLE_EQ(model.EinstData.OrvdMaxTemp, 23.5);
}

TEST_F(FhzPageTest, Fhz1xxxCodeIsReadAndWrittenAndComPortsAreTidied) {
    installFhzProgram("Ambrel1");
    pcMode();
    // The stored port and the entry differ at first: the program starts with COM1 while the entry
    // says COM4. The editor's OK brings both to COM5.
    model.EinstData.ComPort = QStringLiteral("COM1");
    addFhz("Funk", 2001, "COM4");
    hardware->show();
    hardware->showPage("FHZ");
    select("FHZInterfLB", 0);
    click("EditFHZBt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return programs->running(TFhzProgram::Fhz1xxx); }, 10000));
    ASSERT_TRUE(WaitForListener(TestPort(12001)));
    // The reply "[12345,17]" of SimFhz gives the code 17.
    (void)QTest::qWaitFor([&] { return child<QSpinBox>("FHTCodeSE")->value() == 17; }, 10000);
    EXPECT_EQ(child<QSpinBox>("FHTCodeSE")->value(), 17);
    const QStringList args = LogLines(folder.path() + "/Ambrel1.log");
    ASSERT_FALSE(args.isEmpty());
    EXPECT_TRUE(args.first().endsWith(" args 2 COM1|127.0.0.1:2110")) << args.first().toStdString();
    picture("fhz-editor");
    child<QSpinBox>("FHTCodeSE")->setValue(23);
    child<QLineEdit>("AddrEd")->setText("tty5");
    click("InputFHZOKBt");
    // OK also sends the code to the program, so the log is read only after that call has answered.
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(model.FHZInterfList.object(0)->HdwAddr, "COM5");
    EXPECT_EQ(model.EinstData.ComPort, "COM5"); // the stored list reaches the program's COM port
    // The program is given the tidied address COM5, not the typed "tty5" and not the entry's
    // former COM4.
    EXPECT_TRUE(LogLines(folder.path() + "/Ambrel1.log").filter(" setValue [COM5,FHTCODE,23]").size() == 1);

    // Three ways to type a port: small letters are raised, a bare number gets "COM" in front, and
    // "tty" is replaced by "COM" with its number kept.
    const std::pair<const char*, const char*> addresses[] = {
        {"com3", "COM3"}, {"7", "COM7"}, {"tty5", "COM5"}};
    for (const auto& [typed, stored] : addresses) {
        select("FHZInterfLB", 0);
        click("EditFHZBt");
        ASSERT_TRUE(callsDone()); // the editor's code has come
        child<QLineEdit>("AddrEd")->setText(typed);
        click("InputFHZOKBt");
        ASSERT_TRUE(callsDone());
        EXPECT_EQ(model.FHZInterfList.object(0)->HdwAddr, stored) << typed;
    }
    programs->closeStartedPrograms();
    (void)QTest::qWaitFor([&] { return runningFromFolder("Ambrel1") == 0; }, 10000);
    // The process can outlive the closing call for a moment, hence the wait before this count.
    EXPECT_EQ(runningFromFolder("Ambrel1"), 0);
    hardware->hide();
}

TEST_F(FhzPageTest, ListKeepsAnFhz2000FirstAndHoldsAtMostThree) {
    // With the engine in the central this is not PC mode, and the test needs no FHZ program
    // installed.
    model.EinstData.DravxInCent = true;
    addFhz("A", 2001, "COM9");
    addFhz("B", 2000, "4711");
    hardware->show();
    hardware->showPage("FHZ");
    select("FHZInterfLB", 0);
    click("EditFHZBt");
    // OK without an edit is enough to sort: A (2001) was added before B (2000), and afterwards B
    // stands at 0 and A at 1.
    click("InputFHZOKBt");
    ASSERT_EQ(model.FHZInterfList.count(), 2);
    EXPECT_EQ(model.FHZInterfList.text(0), "B");
    EXPECT_EQ(model.FHZInterfList.text(1), "A");
    click("NewFHZBt");
    child<QLineEdit>("NameFHZIFEd")->setText("C");
    child<QLineEdit>("AddrEd")->setText("0815");
    click("InputFHZOKBt");
    EXPECT_EQ(model.FHZInterfList.count(), 3);
    // The third entry fills the list, so no further one can be begun. Deleting one below makes the
    // button usable again.
    EXPECT_FALSE(child<QPushButton>("NewFHZBt")->isEnabled());
    select("FHZInterfLB", 2);
    click("DeleteFHZBt");
    EXPECT_TRUE(child<QPushButton>("NewFHZBt")->isEnabled());
    hardware->hide();
}

TEST_F(FhzPageTest, Fs20ChannelsAreBoundToExistingInterfaces) {
    addFhz("FHZ1", 2000, "0C2D");
    PPSModul module = CreateModule(model, "Sender");
    ASSERT_TRUE(module);
    module->SysID = 2000;
    // Builds one FS20 channel. Its address has two parts, the interface's address before the colon
    // and the channel's own after it.
    auto channel = [&](const QString& name, const QString& interface, const QString& address) {
        PDevice device = AddDevice(model, module, name);
        device->HdwTyp = 1;
        device->HdwInterf = interface;
        device->AdrS = address;
    };
    // Right interface, but the address part is foreign: "0A1B:ABC" must become "0C2D:ABC", with
    // the part after the colon kept.
    channel("Eins", "FHZ1", "0A1B:ABC");
    channel("Zwei", "Alt", "0A1B:11");
    // A second channel of the same missing interface is bound to FHZ1 too, without a message of
    // its own.
    channel("Drei", "Alt", "0A1B:12");
    hardware->show();
    hardware->close();
    EXPECT_EQ(module->DeviceList[0]->AdrS, "0C2D:ABC");
    EXPECT_EQ(module->DeviceList[1]->AdrS, "0C2D:11");
    EXPECT_EQ(module->DeviceList[2]->HdwInterf, "FHZ1");
    // One message for the missing interface, one closing note.
    EXPECT_EQ(prompts.messages.size(), 2) << prompts.messages.join('\n').toStdString();
}

// Renamed in the window, an FHZ entry keeps its channels (the window closed, no
// channel is found missing); a name another entry has is refused with the editor
// still open.
TEST_F(FhzPageTest, ARenamedEntryKeepsItsChannelsAndATakenNameIsRefused) {
    model.EinstData.DravxInCent = true;
    addFhz("FHZ1", 2000, "1234");
    addFhz("FHZ2", 2001, "COM1");
    PPSModul module = CreateModule(model, "Steckdose");
    ASSERT_TRUE(module);
    module->SysID = 2000;
    PDevice device = AddDevice(model, module, "Steckdose");
    device->HdwTyp = 1;
    device->HdwInterf = "FHZ2";
    device->AdrS = "COM1:2323";
    hardware->show();
    hardware->showPage("FHZ");
    select("FHZInterfLB", 1);
    click("EditFHZBt");
    // Differs from the other entry's "FHZ1" only in case, so the refusal shows that names are
    // compared without regard to case.
    child<QLineEdit>("NameFHZIFEd")->setText("fhz1");
    click("InputFHZOKBt");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Es gibt schon ein FHZ-Interface mit dem Namen fhz1."));
    EXPECT_TRUE(child<QWidget>("InputFHZPn")->isVisible());
    child<QLineEdit>("NameFHZIFEd")->setText("FHZ3");
    click("InputFHZOKBt");
    EXPECT_FALSE(child<QWidget>("InputFHZPn")->isVisible());
    EXPECT_EQ(model.FHZInterfList.text(1), "FHZ3");
    hardware->close();
    // The rename reached the channel. Left at "FHZ2", it would name a missing interface at the
    // close and bring further messages; the count below stays at the one refusal.
    EXPECT_EQ(device->HdwInterf, "FHZ3");
    EXPECT_EQ(device->AdrS, "COM1:2323");
    EXPECT_EQ(prompts.messages.size(), 1) << prompts.messages.join('\n').toStdString();
}

// Takes the service through its states: not named, stopped, running, stopped again. The refused
// calls in between check that start() and stop() report failure where there is nothing to start or
// stop.
TEST_F(FhzPageTest, BidCosServiceIsTheProgramNamedInTheSettings) {
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::NotNamed);
    EXPECT_FALSE(programs->bidCos().start());
    const int port = FreeLoopbackPort();
    {
        auto key =
            SettingsKey::open("Software\\Zelvaro\\Quintorix\\INITALL", SettingsRoot::CurrentUser, true);
        ASSERT_TRUE(key);
        key->writeText("BIDCOSPGM", HA_BIN_DIR "/SimCentral");
        key->writeText("BIDCOSARGS", "--xmlrpc " + QString::number(port));
        // Flushed and closed with the end of the block, so the values are stored before the
        // service's state is asked again.
        key->flush();
    }
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Stopped);
    EXPECT_FALSE(programs->bidCos().stop()); // not running: refused
    pcMode();
    // Set after pcMode(), so this value holds whatever pcMode() puts there.
    model.EinstData.DeactivateBidCos = false;
    hardware->show();
    hardware->showPage("BidCos");
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Running); // showing the window in PC mode starts it
    EXPECT_TRUE(WaitForListener(port));
    EXPECT_EQ(child<QLabel>("BicCosServicePn")->text(), "aktiv");
    picture("bidcos");
    click("StopBidCosBt");
    (void)QTest::qWaitFor([&] { return child<QLabel>("BicCosServicePn")->text() == "nicht aktiv"; }, 10000);
    EXPECT_EQ(programs->bidCos().state(), TBidCosState::Stopped);
    EXPECT_EQ(child<QLabel>("BicCosServicePn")->text(), "nicht aktiv");
    // A disabled button takes no click. Enabled by hand, it leads to a stop of a service that is
    // already stopped, which must end in the error message.
    child<QPushButton>("StopBidCosBt")->setEnabled(true);
    click("StopBidCosBt");
    EXPECT_EQ(prompts.messages.value(0), "Fehler beim Beenden des Bidcos-Services");
    hardware->hide();
}

} // namespace

} // namespace quintor
