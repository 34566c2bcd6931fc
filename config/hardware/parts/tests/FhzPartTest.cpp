// The FHZ part without a window: the entries, the FHT code read from and written
// to the FHZ1xxx program (SimFhz under its name), the FHZ2000 program's state and
// poll, and the BidCoS service's control.

#include "config/hardware/parts/tests/PartsFixture.h"

#include "config/model/SharedHelpers.h"
#include "config/peers/BidCosService.h"

#include <QSignalSpy>
#include <QTimer>

namespace quintor {

namespace {

class FhzPartTest : public PartsFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PartsFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(openParts());
    }
    THdwInterface* addFhz(const QString& name, int type, const QString& address) {
        return addSimFhz(name, type, address);
    }
    QTimer* poll() { return fhz->findChild<QTimer*>(QStringLiteral("CheckFHZ2000Timer")); }
};

TEST(FhzAddressTyped, ComPortsAreNamedComAndTheRestIsInCapitals) {
    const struct {
        const char* typed;
        int type;
        const char* stored;
    } cases[] = {{"com3", 1, "COM3"}, {"7", 1, "COM7"},    {"tty5", 1, "COM5"},
                 {"COM9", 1, "COM9"}, {"0c2d", 0, "0C2D"}, {"127.0.0.1", 2, "127.0.0.1"}};
    for (const auto& c : cases)
        EXPECT_EQ(FhzAddressTyped(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.stored))
            << c.typed;
}

TEST_F(FhzPartTest, EntriesKeepAnFhz2000FirstAndAtMostThree) {
    addFhz("A", ITypeFHZ1000, "COM9");
    addFhz("B", ITypeFHZ2000, "4711");
    QSignalSpy changed(fhz.get(), &THdwFhzPart::entriesChanged);
    EXPECT_TRUE(fhz->has1xxxBesides(-1));
    EXPECT_FALSE(fhz->has1xxxBesides(0));
    ASSERT_TRUE(fhz->beginEdit(0));
    fhz->storeEntry({"A", "com9", 1, 0, 0});
    EXPECT_FALSE(fhz->editing());
    ASSERT_EQ(model.FHZInterfList.count(), 2);
    EXPECT_EQ(model.FHZInterfList.text(0), "B");
    EXPECT_EQ(model.FHZInterfList.text(1), "A");
    EXPECT_EQ(model.FHZ2000Count, 1);
    ASSERT_TRUE(fhz->beginNew());
    fhz->storeEntry({"C", "0815", 0, 0, -1});
    EXPECT_EQ(model.FHZInterfList.count(), 3);
    EXPECT_FALSE(fhz->canAdd());
    EXPECT_FALSE(fhz->beginNew());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(fhz->deleteEntry(3));
    EXPECT_EQ(toldTexts(), QStringList{"Kein Eintrag ausgewählt"});
    EXPECT_TRUE(fhz->deleteEntry(2));
    EXPECT_TRUE(fhz->canAdd());
    // A new entry under a name listed already adds nothing.
    ASSERT_TRUE(fhz->beginNew());
    fhz->storeEntry({"B", "0816", 0, 0, -1});
    EXPECT_EQ(model.FHZInterfList.count(), 2);
}

// SimFhz answers "[address,17]": the code read comes as a signal; only a changed
// one is sent back.
TEST_F(FhzPartTest, TheFhtCodeIsReadAndOnlyAChangedOneWritten) {
    installFhzProgram("Ambrel1");
    pcMode();
    addFhz("Funk", ITypeFHZ1000, "COM4");
    QSignalSpy code(fhz.get(), &THdwFhzPart::fhtCodeRead);
    ASSERT_TRUE(fhz->beginEdit(0));
    fhz->askFhtCode(0);
    ASSERT_TRUE(WaitUntil([&] { return code.count() == 1; }, 30000));
    EXPECT_EQ(code.first().value(0).toInt(), 17);
    fhz->storeEntry({"Funk", "tty5", 1, 23, 0});
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(model.FHZInterfList.object(0)->HdwAddr, "COM5");
    EXPECT_EQ(model.EinstData.ComPort, "COM5");
    EXPECT_EQ(LogLines(programLog("Ambrel1")).filter(" setValue [COM5,FHTCODE,23]").size(), 1);

    ASSERT_TRUE(fhz->beginEdit(0));
    fhz->askFhtCode(0);
    ASSERT_TRUE(WaitUntil([&] { return code.count() == 2; }, 30000));
    EXPECT_EQ(code.last().value(0).toInt(), 23); // the program keeps what it was sent
    fhz->storeEntry({"Funk", "COM5", 1, 23, 0});
    ASSERT_TRUE(callsDone());
    EXPECT_TRUE(LogLines(programLog("Ambrel1")).filter(" setValue [").size() == 1);
    // A code that comes after the editing ended is dropped.
    ASSERT_TRUE(fhz->beginEdit(0));
    fhz->askFhtCode(0);
    fhz->endEdit();
    ASSERT_TRUE(callsDone());
    EXPECT_EQ(code.count(), 2);
    EXPECT_TRUE(told.isEmpty()) << toldTexts().join('\n').toStdString();
    programs->closeStartedPrograms();
}

// The FHZ2000 program's count is asked while it runs; the poll goes on while fewer
// interfaces answer than the project has, and stops with the program.
TEST_F(FhzPartTest, TheFhz2000StateIsPolledUntilAllInterfacesAnswer) {
    installFhzProgram("Ambrel2");
    pcMode();
    addFhz("Keller", ITypeFHZ2000, "12345");
    CountFHZInterfaces(model);
    QSignalSpy state(fhz.get(), &THdwFhzPart::fhz2000State);
    fhz->start(TFhzProgram::Fhz2000);
    ASSERT_TRUE(WaitUntil([&] { return programs->running(TFhzProgram::Fhz2000); }, 10000));
    ASSERT_TRUE(WaitForListener(TestPort(12000)));
    const auto lastState = [&] { return state.isEmpty() ? QVariantList() : state.last(); };
    const auto stateSeen = [&](bool runs, int interfaces) {
        return WaitUntil([&] { return lastState() == QVariantList{runs, interfaces}; }, 30000);
    };
    state.clear();
    fhz->lookAtFhz2000();
    EXPECT_TRUE(stateSeen(true, 1));
    EXPECT_FALSE(poll()->isActive());
    model.FHZ2000Count = 2;
    state.clear();
    fhz->lookAtFhz2000();
    EXPECT_TRUE(stateSeen(true, 1));
    EXPECT_TRUE(poll()->isActive());
    fhz->followCentral(true);
    EXPECT_FALSE(poll()->isActive());
    fhz->followCentral(false);
    EXPECT_TRUE(poll()->isActive());
    fhz->stop(TFhzProgram::Fhz2000);
    ASSERT_TRUE(WaitUntil([&] { return !programs->running(TFhzProgram::Fhz2000); }, 10000));
    EXPECT_TRUE(stateSeen(false, 0));
    EXPECT_FALSE(poll()->isActive());
    EXPECT_TRUE(told.isEmpty()) << toldTexts().join('\n').toStdString();
}

TEST_F(FhzPartTest, BidCosFailuresAreWarningsAndItsStateASignal) {
    ASSERT_EQ(programs->bidCos().state(), TBidCosState::NotNamed);
    QSignalSpy state(fhz.get(), &THdwFhzPart::bidCosState);
    fhz->keepBidCosRunning(); // cannot start: shown as not running, not said
    ASSERT_EQ(state.count(), 1);
    EXPECT_FALSE(state.first().value(0).toBool());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(fhz->startBidCos());
    fhz->stopBidCos();
    // Without its program the start says what is missing.
    EXPECT_EQ(toldTexts(),
              (QStringList{"Der Bidcos-Service kann nicht gestartet werden: es ist kein Programm "
                           "eingetragen (BIDCOSPGM, mit seinen Argumenten in BIDCOSARGS, unter "
                           "[INITALL] in Quintorix.ini).",
                           "Fehler beim Beenden des Bidcos-Services"}));
    EXPECT_EQ(told.first().first, MessageKind::Warning);
    fhz->openBidCosConfig(true);
    EXPECT_EQ(told.size(), 4);
    EXPECT_EQ(told.value(3).second, "Programm " + settings.ProgramDir + "/Fendrosk nicht gefunden");
}

} // namespace

} // namespace quintor
