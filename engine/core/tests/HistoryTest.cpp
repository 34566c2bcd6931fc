/*
 * Feeds value changes to WriteHistory and checks what arrives, either as lines of history.hst in a
 * scratch folder or as records at a fake history service. The fixture clears the engine tables and
 * global switches around each test and holds the clock still, so stamps and record times can be
 * compared as exact text. File tests read the whole file back after writing. Service tests share
 * their data with a sender thread, so they flush or poll before they look at what the fake has
 * collected.
 */
#include "engine/core/logs/History.h"
#include "engine/core/logs/LogSwitches.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/EngineServices.h"
#include "engine/core/logs/HistorySender.h"
#include "engine/core/logs/SysLog.h"
#include "engine/core/Tables.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "testsupport/engine/TestClock.h"

namespace {

// The fixture's clock stands at 13:05:09 UTC, while lines carry local time. The expected hour 14
// therefore needs a zone that is one hour ahead of UTC on that winter day.
constexpr const char* kStamp = "07.03.2020/14:05:09";

// The engine's services with a history service of the test's.
class THistoryServices final : public TNoEngineServices {
public:
    // Null means that there is no service. The getter hands out a shared pointer of its own, so a
    // caller keeps the service alive even if the test swaps it meanwhile.
    std::shared_ptr<THistoryService> service;
    std::shared_ptr<THistoryService> HistoryService() override { return service; }
};

class HistoryTest : public ::testing::Test {
protected:
    // The folder prefix is in place before InitLogPaths runs, and the service is cleared before
    // the services go into use. Each test thus starts with output to the file and turns the
    // service on itself.
    void SetUp() override {
        FreeEngineTables();
        PfHistText = folder.Prefix();
        InitLogPaths();
        HistoryToService = false;
        HistoryServiceOpen = false;
        services.service = nullptr;
        inUse.emplace(services);
    }
    // The order matters: the sender thread has to end before the backlog is cleared and the
    // services are withdrawn, because it may still be working with both. The remaining lines put
    // the process-wide settings back for the next test.
    void TearDown() override {
        StopHistorySender();
        ClearHistoryBacklog();
        inUse.reset();
        services.service = nullptr;
        HistoryToService = false;
        HistoryServiceOpen = false;
        HistoryLevel = 0;
        SysLogOn = false;
        ReleaseLogPaths();
        FreeEngineTables();
        PfHistText.clear();
    }
    // Tests that expect no record compare this with an empty text, so a file that was never
    // created has to read as empty rather than as an error.
    std::string History() const { return ReadWhole(folder.Path() / "history.hst"); }

    ScratchFolder folder;
    ScopedUtcClock clock{UtcSeconds(2020, 3, 7, 13, 5, 9)};
    // Static: the sender thread reads the service until it is stopped.
    static inline THistoryServices services;
    // Optional, so that TearDown can end the use of the test's services at a chosen point, after
    // the sender has stopped and before the service pointer is dropped.
    std::optional<TEngineServicesInUse> inUse;
};

TEST_F(HistoryTest, LineFormats) {
    TRtObject* user = AddObject("Anwesend", 'U', TRtValue::MakeInt(1, TRtValueType::rvListItem));
    // List entries count from 0 here: the value 1 picks the second entry, "Da", and the raw number
    // follows in brackets as "(1)". The last bracket of each line is the second argument of
    // WriteHistory, 11 for this one.
    user->ViewFields.edit().ListText = "L;1Z:Weg;2Z:Da;";
    user->MaxValue = 2;
    TRtObject* number = AddObject("Zaehler", 'N', TRtValue::MakeInt(21));
    TRtVariable* note = AddVariable("Notiz", number, TRtValue::MakeText("offen"));
    // Holds all three kinds of line end. A CR LF pair must turn into one space, not two, and a
    // lone LF or CR into one space each, so that a record always stays on one line.
    TRtObject* text = AddObject("Anzeige", 'T', TRtValue::MakeText("Zeile 1\r\nZeile 2\nZeile 3\rEnde"));
    // A text value without any text still gives a line; its value field is just empty.
    TRtObject* empty = AddObject("Leer", 'T', TRtValue::MakeText(std::nullopt));

    WriteHistory(*user->ValueVar, 11);
    WriteHistory(*number->ValueVar, 2);
    WriteHistory(*note, 1);
    WriteHistory(*text->ValueVar, 5);
    WriteHistory(*empty->ValueVar, 0);
    const std::string s = kStamp;
    EXPECT_EQ(History(), s + ";Anwesend;Da;(1);[11]\n" +                         //
                             s + ";Zaehler;21;[2]\n" +                           //
                             s + ";Notiz;offen;[1]\n" +                          // a variable's own name
                             s + ";Anzeige;Zeile 1 Zeile 2 Zeile 3 Ende;[5]\n" + //
                             s + ";Leer;;[0]\n");
}

// Objects of kind 'B' and 'M' and a variable whose owner is null are passed over silently. The
// integer 5 would be recorded for an 'N' object, so it is the kind or the missing owner that
// decides, not the value.
TEST_F(HistoryTest, ButtonsMacrosAndOwnerlessVariablesHaveNoHistory) {
    TRtObject* button = AddObject("Taster", 'B', TRtValue::MakeBool(true));
    TRtObject* macro = AddObject("Makro", 'M', TRtValue::MakeInt(5));
    TRtVariable* loose = AddVariable("Frei", nullptr, TRtValue::MakeInt(5));
    WriteHistory(*button->ValueVar, 1);
    WriteHistory(*macro->ValueVar, 1);
    WriteHistory(*loose, 1);
    EXPECT_EQ(History(), "");
}

struct BandCase {
    const char* name;
    // True writes the object's own value variable, false a separate variable that belongs to the
    // object. The two have different bands for integers: 1 and 2.
    bool objectValue;
    TRtValueType type;
    std::vector<double> values;
    std::string recorded; // one letter per value: y recorded, n held back
};

// The band is measured from the last recorded value, not from the last one offered, and a change
// as large as the band counts. With band 2, 20 is recorded, 21 is held back, 22 is recorded
// because it is 2 away from 20, and 21 is held back again. With band 0.2, 20.25 passes although it
// is only 0.15 above the 20.1 before it. A new variable behaves as if -9999 had been recorded:
// -9998 is 1 away and held back, -9990 is 9 away and passes.
TEST_F(HistoryTest, DeadBands) {
    const BandCase cases[] = {
        {"object int band 1", true, TRtValueType::rvInt, {20, 21, 21, 20}, "yyny"},
        {"plain int band 2", false, TRtValueType::rvInt, {20, 21, 22, 21}, "ynyn"},
        {"double band 0.2", false, TRtValueType::rvDouble, {20.0, 20.1, 20.25, 20.0}, "ynyy"},
        {"object double", true, TRtValueType::rvDouble, {5.0, 5.19, 4.8}, "yny"},
        {"first value near -9999", false, TRtValueType::rvInt, {-9998, -9990}, "ny"},
        {"text has no band", false, TRtValueType::rvListItem, {1, 1}, "yy"},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New tables give each case a variable with no recorded value yet; otherwise the last
        // value of one case would decide about the first value of the next.
        FreeEngineTables();
        std::filesystem::remove(folder.Path() / "history.hst");
        // Removing the file is not enough while a handle is open: writes would go on into the
        // deleted file and History() would never see them. Closing makes the next write create a
        // new one.
        CloseHistoryFile();
        TRtObject* owner = AddObject("Obj", 'N', TRtValue::MakeInt(0));
        TRtVariable* var = c.objectValue ? owner->ValueVar : AddVariable("Var", owner, TRtValue::MakeInt(0));
        std::string got;
        for (double v : c.values) {
            // Only the double cases keep their fraction. The others are cast to int and carry the
            // type of the case, so a list item is stored as a number too.
            var->Value = c.type == TRtValueType::rvDouble ? TRtValue::MakeDouble(v)
                                                          : TRtValue::MakeInt(static_cast<int>(v), c.type);
            // Growth of the file is the sign of a record. Comparing sizes works even when two
            // values give identical lines, as the repeated list item does.
            const size_t before = History().size();
            WriteHistory(*var, 1);
            got += History().size() > before ? 'y' : 'n';
        }
        EXPECT_EQ(got, c.recorded);
    }
}

// The same value twice gives two identical lines, where an 'N' object would hold the second one
// back. Without a list text the number itself stands in the text field, hence "3;(3)".
TEST_F(HistoryTest, UserObjectIsNeverHeldBack) {
    TRtObject* user = AddObject("Person", 'U', TRtValue::MakeInt(3));
    WriteHistory(*user->ValueVar, 1);
    WriteHistory(*user->ValueVar, 1);
    EXPECT_EQ(History(), std::string(kStamp) + ";Person;3;(3);[1]\n" + kStamp + ";Person;3;(3);[1]\n");
}

TEST_F(HistoryTest, TheFileIsCreatedOwnerOnly) {
    TRtObject* user = AddObject("Person", 'U', TRtValue::MakeInt(3));
    // With the mask cleared, the mode of the new file is exactly what the writer asked for, so
    // 0600 cannot come from the environment. The mask belongs to the whole process and is put back
    // right after the write, before any assertion can leave the test.
    const mode_t before = ::umask(0);
    WriteHistory(*user->ValueVar, 1);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat((folder.Path() / "history.hst").c_str(), &st), 0);
    // The AND drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Takes back the paths that SetUp prepared. A change that arrives in this state must be dropped
// without creating a file.
TEST_F(HistoryTest, NothingBeforeThePathExists) {
    ReleaseLogPaths();
    TRtObject* number = AddObject("Zahl", 'N', TRtValue::MakeInt(1));
    WriteHistory(*number->ValueVar, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "history.hst"));
}

// Records the calls a history service would receive.
class FakeService : public THistoryService {
public:
    // Notes the attempt even when it is turned down, so a test can tell that the sender tried to
    // connect to a service that is down.
    bool OpenDb(const std::string& host, int port, const std::string& folder, std::string&) override {
        std::lock_guard lock(m);
        opens.push_back(host + ":" + std::to_string(port) + " " + folder);
        return accept.load();
    }
    // The order of the checks matters to the tests: a refused object is answered before the fault
    // counter is looked at, so it never uses up a fault. Only an accepted record reaches the list.
    THistoryAnswer WriteHist(const std::string&, int, const THistoryRecord& r) override {
        if (!accept.load()) return THistoryAnswer::NoAnswer;
        if (r.Name == refuse) return THistoryAnswer::Refused;
        if (faults.load() > 0) {
            --faults;
            return THistoryAnswer::Fault;
        }
        std::lock_guard lock(m);
        records.push_back(std::to_string(r.Time) + "|" + r.Name + "|" + r.Kind + "|" + r.Value + "|" +
                          r.Text + "|" + r.Source);
        return THistoryAnswer::Ok;
    }
    // Returns a copy made under the lock, so a test can poll it while the sender thread is still
    // adding records.
    std::vector<std::string> Records() {
        std::lock_guard lock(m);
        return records;
    }
    std::mutex m;
    // Atomic because a test switches it while the sender thread is running.
    std::atomic<bool> accept{true};
    std::atomic<int> faults{0}; // answered with a fault (not stored now)
    // Read without the lock, so it has to be set before the first record is handed to the sender.
    std::string refuse;         // an object whose records are refused for good
    std::vector<std::string> opens;
    std::vector<std::string> records;
};

TEST_F(HistoryTest, ServiceReceivesRecordsInsteadOfTheFile) {
    auto service = std::make_shared<FakeService>();
    services.service = service;
    HistoryToService = true;
    HistoryServiceHost = "127.0.0.1";
    TRtObject* temp = AddObject("Temp", 'N', TRtValue::MakeDouble(21.456));
    // One decimal turns 21.456 into a text that begins with "21.5".
    temp->ValueVar->Decimals = 1;
    TRtVariable* count = AddVariable("Count", temp, TRtValue::MakeInt(7));
    TRtVariable* label = AddVariable("Label", temp, TRtValue::MakeText("hi"));

    WriteHistory(*temp->ValueVar, 10);
    WriteHistory(*count, 2);
    WriteHistory(*label, 1);
    // 21.5 is 0.044 away from the recorded 21.456, less than the band of 0.2. The dead band thus
    // applies before the service too, and three records remain from four writes.
    temp->ValueVar->Value = TRtValue::MakeDouble(21.5); // inside the band
    WriteHistory(*temp->ValueVar, 10);
    // The records travel on another thread. The fake's lists are read directly below, which needs
    // this wait first.
    FlushHistorySender();

    const std::string now = std::to_string(NowLocal());
    ASSERT_EQ(service->opens.size(), 1u);
    EXPECT_EQ(service->opens[0], "127.0.0.1:2501 " + folder.Prefix());
    ASSERT_EQ(service->records.size(), 3u);
    // The 12 characters after the time are "|Temp|N|21.5". The comparison stops there and leaves
    // open how many further digits the value field has.
    EXPECT_EQ(service->records[0].substr(0, now.size() + 12), now + "|Temp|N|21.5");
    EXPECT_EQ(service->records[0].substr(service->records[0].size() - 3), "|10");
    EXPECT_EQ(service->records[1], now + "|Temp|3|7|7|2");  // owner's name, type code of rvInt
    EXPECT_EQ(service->records[2], now + "|Temp|5|0|hi|1"); // text: the number 0
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "history.hst"));
}

TEST_F(HistoryTest, ServiceDownKeepsTheChangesAndSendsThemInOrderOnceItAnswers) {
    auto service = std::make_shared<FakeService>();
    service->accept = false;
    services.service = service;
    HistoryToService = true;
    TRtObject* number = AddObject("Zahl", 'N', TRtValue::MakeInt(1));
    WriteHistory(*number->ValueVar, 1);
    number->ValueVar->Value.SetInt(5);
    WriteHistory(*number->ValueVar, 1);
    // The flush has to return although nothing can be delivered. Both changes then count as
    // waiting, and they are not diverted to the file.
    FlushHistorySender();
    EXPECT_GE(service->opens.size(), 1u);
    EXPECT_TRUE(service->Records().empty());
    EXPECT_FALSE(HistoryServiceOpen);
    EXPECT_EQ(WaitingHistoryRecords(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "history.hst"));

    // Back: the next attempt (at most the retry interval later) sends the
    // kept changes first, then the new one.
    service->accept = true;
    number->ValueVar->Value.SetInt(9);
    WriteHistory(*number->ValueVar, 1);
    // The sender retries in real time, which the fixed clock does not affect. The loop checks in
    // steps of 20 ms, ends as soon as three records are there and gives up after about 10 s.
    for (int waited = 0; waited < 10000 && service->Records().size() < 3; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<std::string> records = service->Records();
    ASSERT_EQ(records.size(), 3u);
    const std::string now = std::to_string(NowLocal());
    EXPECT_EQ(records[0], now + "|Zahl|N|1|1|1");
    EXPECT_EQ(records[1], now + "|Zahl|N|5|5|1");
    EXPECT_EQ(records[2], now + "|Zahl|N|9|9|1");
    EXPECT_TRUE(HistoryServiceOpen);
    EXPECT_EQ(WaitingHistoryRecords(), 0u);

    services.service = nullptr; // no service at all
    // A direct send reports failure to its caller when there is no service to take the record.
    EXPECT_FALSE(SendHistoryRecord(*number->ValueVar, 1));
}

TEST_F(HistoryTest, AFaultKeepsTheChangeForTheNextAttemptARefusalDropsIt) {
    auto service = std::make_shared<FakeService>();
    service->faults = 3;
    // Names the second object, so its record is refused on each attempt while the two "Zahl"
    // records only meet the temporary faults.
    service->refuse = "Kaputt";
    services.service = service;
    HistoryToService = true;
    TRtObject* number = AddObject("Zahl", 'N', TRtValue::MakeInt(1));
    TRtObject* broken = AddObject("Kaputt", 'N', TRtValue::MakeInt(1));
    WriteHistory(*number->ValueVar, 1);
    WriteHistory(*broken->ValueVar, 1);
    number->ValueVar->Value.SetInt(5);
    WriteHistory(*number->ValueVar, 1);
    // Three faults: the first attempts store nothing; the changes wait and
    // go in their order once the service stores again; the refused one is
    // given up after its second refusal.
    for (int waited = 0; waited < 20000 && (service->Records().size() < 2 || WaitingHistoryRecords() > 0);
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string now = std::to_string(NowLocal());
    EXPECT_EQ(service->Records(), (std::vector<std::string>{now + "|Zahl|N|1|1|1", now + "|Zahl|N|5|5|1"}));
    EXPECT_EQ(WaitingHistoryRecords(), 0u);
    // All three faults were spent on "Zahl" records, since the fake refuses "Kaputt" before it
    // counts a fault.
    EXPECT_EQ(service->faults.load(), 0);
}

TEST_F(HistoryTest, ServiceFolderGetsAClosingSlash) {
    auto service = std::make_shared<FakeService>();
    services.service = service;
    // A slash is added only if the folder ends in neither a slash nor a backslash, so "/data/hist"
    // gains one and the other two are sent unchanged.
    const struct {
        const char* folder;
        std::string sent;
    } cases[] = {{"/data/hist", "/data/hist/"}, {"/data/hist/", "/data/hist/"}, {"C:\\hist\\", "C:\\hist\\"}};
    for (const auto& c : cases) {
        HistoryFolder = c.folder;
        EXPECT_TRUE(OpenHistoryService());
        EXPECT_EQ(service->opens.back(), "127.0.0.1:2501 " + c.sent);
    }
    HistoryFolder.clear(); // the working folder
    EXPECT_TRUE(OpenHistoryService());
    EXPECT_EQ(service->opens.back(), "127.0.0.1:2501 " + folder.Path().string() + "/");
    HistoryFolder = "hist"; // relative: joined to the working folder
    EXPECT_TRUE(OpenHistoryService());
    EXPECT_EQ(service->opens.back(), "127.0.0.1:2501 " + std::filesystem::current_path().string() + "/hist/");
}

TEST_F(HistoryTest, SwitchObjects) {
    TRtObject* level = AddObject("HISTLEVEL", 'N', TRtValue::MakeInt(2));
    TRtObject* log = AddObject("SYSLOG", 'N', TRtValue::MakeInt(1));
    TRtObject* other = AddObject("OTHER", 'N', TRtValue::MakeInt(0));
    // The mark bit has to be set on both switches, or ApplyLogSwitch would leave the settings as
    // they are.
    level->IN = log->IN = other->IN = 1;
    // A switch is recognised by the index registered here, so both objects have to be in the table
    // first.
    SpecialObjects.Set(SpecialObject::HistoryLevel, level->Index);
    SpecialObjects.Set(SpecialObject::SysLogSwitch, log->Index);

    ApplyLogSwitch(*level);
    ApplyLogSwitch(*log);
    EXPECT_EQ(HistoryLevel, 2);
    EXPECT_TRUE(SysLogOn);

    // Switched off: files closed, so a removed file is not written through an old handle.
    WriteHistory(*other->ValueVar, 1);
    // A negative level is not taken over as it stands; it ends up as 0, the same as switched off.
    level->ValueVar->Value.SetInt(-3);
    log->ValueVar->Value.SetInt(0);
    ApplyLogSwitch(*level);
    ApplyLogSwitch(*log);
    EXPECT_EQ(HistoryLevel, 0);
    EXPECT_FALSE(SysLogOn);
    std::filesystem::remove(folder.Path() / "history.hst");
    other->ValueVar->Value.SetInt(9);
    // WriteHistory still writes at level 0. Only the line with 9 may be in the new file, because
    // the earlier one went with the file that was removed.
    WriteHistory(*other->ValueVar, 1);
    EXPECT_EQ(History(), std::string(kStamp) + ";OTHER;9;[1]\n");

    // Without the mark bit nothing happens.
    log->IN = 0;
    log->ValueVar->Value.SetInt(5);
    ApplyLogSwitch(*log);
    EXPECT_FALSE(SysLogOn);
}

} // namespace
