// The FHZ part without a window: the entries, the FHT code read from and written
// to the FHZ1xxx program (SimFhz under its name), the FHZ2000 program's state and
// poll, and the BidCoS service's control.

#include "config/hardware/parts/tests/PartsFixture.h"

#include "common/qt/Clock.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "testsupport/config/ProjectDifference.h"
#include "config/peers/BidCosService.h"

#include <QSignalSpy>
#include <QTimer>

namespace quintor {

namespace {

using namespace Qt::StringLiterals;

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
    // A new entry under a name listed already (in any case, or a gateway's) is
    // refused and stays in the editor.
    addGateway("Hue", 500, 5000, "127.0.0.1");
    for (const char* taken : {"b", "HUE"}) {
        told.clear();
        ASSERT_TRUE(fhz->beginNew());
        EXPECT_FALSE(fhz->storeEntry({taken, "0816", 0, 0, -1}));
        EXPECT_TRUE(fhz->editing());
        EXPECT_EQ(model.FHZInterfList.count(), 2);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().second.startsWith(QStringLiteral("Es gibt schon ein ")))
            << told.first().second.toStdString();
    }
    fhz->endEdit();
}

// Renaming an FHZ entry takes every module and channel bound to it along (actuators
// and sensors), leaves the other entry's and every address and serial as they are,
// and renamed back (the window closed each time) the project file is byte for byte
// as at the start: one entry or two, an FHZ2000 or an FHZ1xxxPC renamed.
TEST_F(FhzPartTest, ARenameKeepsItsModulesAndBackRestoresTheFile) {
    const QDateTime now = QDateTime::currentDateTime();
    setClock([now] { return now; });
    struct Entry {
        const char* name;
        int type;
        const char* address;
    };
    const struct Case {
        const char* what;
        std::vector<Entry> entries;
        const char* renamed;
        const char* to;
    } cases[] = {
        {"one FHZ2000", {{"FHZ1", ITypeFHZ2000, "1234"}}, "FHZ1", "FHZ9"},
        {"one FHZ1xxxPC", {{"FHZ1", ITypeFHZ1000, "COM1"}}, "FHZ1", "FHZ9"},
        {"two, the FHZ1xxxPC renamed", {{"FHZ1", ITypeFHZ2000, "1234"}, {"FHZ2", ITypeFHZ1000, "COM1"}}, "FHZ2",
         "FHZ3"},
        {"two, the FHZ2000 renamed", {{"FHZ1", ITypeFHZ2000, "1234"}, {"FHZ2", ITypeFHZ1000, "COM1"}}, "FHZ1",
         "Keller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (!model.ModulList.isEmpty()) DeleteModule(model, model.ModulList.text(0));
        model.FHZInterfList.clear();
        // Per entry an actuator (bound in its channel only, as an import leaves it) and a
        // sensor (bound in its module and channel).
        for (const Entry& e : c.entries) {
            addFhz(e.name, e.type, e.address);
            const QString name = QString::fromLatin1(e.name);
            PPSModul actor = addModule(u"Schalter"_s + name, 2101, 1);
            PPSModul sensor = addModule(u"Temperatur"_s + name, 2201, 1);
            for (const PPSModul& m : {actor, sensor}) {
                m->SysID = 2000;
                const PDevice& d = m->DeviceList.front();
                d->SysID = 2000;
                d->BusTyp = 12000;
                d->HdwInterf = name;
            }
            sensor->HdwInterf = name;
            actor->DeviceList.front()->HdwTyp = 1;
            actor->DeviceList.front()->AdrS = QString::fromLatin1(e.address) + u":111111"_s;
            sensor->DeviceList.front()->HdwTyp = 2;
            sensor->DeviceList.front()->AdrS = u"12"_s;
        }
        fhz->closeEntries();
        const auto bytes = [this] { return ProjectFileBytes(model, settings, u"Haus"_s); };
        const auto bindings = [this] {
            QStringList out;
            for (int i = 0; i < model.ModulList.count(); ++i) {
                const TPSModul& m = *model.ModulList.object(i);
                out << m.Name + u'|' + m.HdwInterf + u'|' + m.AdrS + u'|' + m.SerNo;
                for (const PDevice& d : m.DeviceList) out << d->HdwInterf + u'|' + d->AdrS;
            }
            return out;
        };
        const std::string start = bytes();
        const QStringList bound = bindings();
        const auto rename = [&](const QString& from, const QString& to) {
            const int row = model.FHZInterfList.indexOf(from);
            ASSERT_GE(row, 0);
            const THdwInterface* entry = fhz->beginEdit(row);
            ASSERT_TRUE(entry);
            EXPECT_TRUE(fhz->storeEntry({to, entry->HdwAddr, entry->IType - ITypeFHZ2000, 0, row}));
            fhz->closeEntries();
        };
        told.clear();
        const QString from = QString::fromLatin1(c.renamed), to = QString::fromLatin1(c.to);
        rename(from, to);
        QStringList expected = bound;
        for (QString& line : expected) {
            QStringList fields = line.split(u'|');
            for (QString& f : fields)
                if (f == from) f = to;
            line = fields.join(u'|');
        }
        EXPECT_EQ(bindings(), expected);
        EXPECT_NE(Difference(start, bytes(), true), "");
        rename(to, from);
        EXPECT_EQ(bindings(), bound);
        EXPECT_EQ(Difference(start, bytes(), true), "") << "renamed back";
        EXPECT_EQ(toldTexts(), QStringList());
    }
    setClock({});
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
