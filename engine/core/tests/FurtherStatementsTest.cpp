// Further control statements run in process: client queues and texts, object
// selections, dead bands, engine commands, and the queues and files that other
// threads touch while programs write them.
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineFlags.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ExecQueue.h"
#include "engine/core/macro/MacroFiles.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/output/VisuQueues.h"
#include "engine/core/tests/MacroTestSupport.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/core/convert/ValueConvert.h"

namespace {

// Lies outside the fixture and so outlives each test; SetUp empties it so that a test sees only
// its own entries.
std::vector<std::string> AppEntries;

// The engine's services with the app change entries collected and a number
// of signed-on clients.
class TClientServices final : public TNoEngineServices {
public:
    int clients = 0;
    int VisuClientCount() override { return clients; }
    void AppendAppChange(const std::string& entry) override { AppEntries.push_back(entry); }
};

class FurtherStatements : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        AppEntries.clear();
        // The services above are in use only from here until TearDown; the optional lets that span
        // start and end at a chosen point instead of with the fixture object.
        servicesInUse.emplace(services);
        ResetMailQueue();
    }
    // The services go out of use first, before the base class clears up. UseDecimalPoint and
    // QuitRequested belong to the whole process, so a test that changes them by a command would
    // otherwise affect the ones that follow.
    void TearDown() override {
        servicesInUse.reset();
        FreeVisuQueues();
        ResetMailQueue();
        UseDecimalPoint = true;
        QuitRequested = false;
        MacroTest::TearDown();
    }
    // Makes a new text variable and returns its reference for use in program text, so the text
    // itself need not be written into the program.
    static std::string T(const char* text) { return V(Var(TRtValue::MakeText(text))); }
    TClientServices services;
    std::optional<TEngineServicesInUse> servicesInUse;
};

TEST_F(FurtherStatements, ClientStatementsQueueOnlyWhileClientsAreSignedOn) {
    TRtObject* lamp = AddObject("LAMPE", 'S', TRtValue::MakeInt(0));
    lamp->VI = 1;
    // The queues are sized by the number of objects, so the objects must exist first.
    AllocVisuQueues(ObjCount());
    const std::string morning = T("Guten Morgen");
    const std::string bye = T("Tschuess");

    // Without clients the object's visibility still changes; only the queueing is left out.
    ASSERT_EQ(RunText("hide " + O(lamp) + "\nplay " + morning), 1); // nobody signed on
    EXPECT_EQ(ObjectVisibility(*lamp), 0);
    EXPECT_FALSE(VisibilityChangesPending());
    EXPECT_FALSE(VisuTextsPending());

    services.clients = 1;
    ASSERT_EQ(RunText("show " + O(lamp) + "\nhide " + O(lamp) + "\nplay " + morning + "\nlaunch " + bye +
                      "\nsay " + morning),
              1);
    EXPECT_EQ(ObjectVisibility(*lamp), 0);
    std::vector<int> changes;
    ASSERT_TRUE(TakeVisibilityChanges(changes));
    EXPECT_EQ(changes, std::vector<int>{lamp->Index}); // queued once
    std::vector<std::string> texts;
    ASSERT_TRUE(TakeVisuTexts(texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"PL=Guten Morgen", "SW=Tschuess", "SA=Guten Morgen"}));
    // App entries do not depend on signed-on clients: the first comes from the run with nobody
    // signed on, the other three from play, launch and say in the second run.
    const std::vector<std::string> app = {"*TTS=\"Guten Morgen\"%06", "*TTS=\"Guten Morgen\"%06",
                                          "*TTS=\"Tschuess\"%06", "*TTS=\"Guten Morgen\"%06"};
    EXPECT_EQ(AppEntries, app);
}

TEST_F(FurtherStatements, SetAllByDeviceCodeOrGroup) {
    TRtObject* cellar = AddObject("KELLER1", 'N', TRtValue::MakeInt(0));
    cellar->ViewFields.edit().GTable = {"Keller"};
    TRtObject* coded = AddObject("CODE", 'N', TRtValue::MakeInt(0));
    coded->DevCode = 77;
    TRtObject* other = AddObject("ANDERS", 'N', TRtValue::MakeInt(0));
    other->ViewFields.edit().GTable = {"Dach"};
    const std::string group = T("Gruppe"), keller = T("keller"), code = T("DC"), empty = T("");
    // The group is found without regard to case: "keller" matches "Keller". The object in "Dach"
    // keeps its 0.
    EXPECT_EQ(RunText("setall " + group + ", " + keller + ", 5"), 1);
    // "DC" selects by DevCode, so only the object with 77 gets the 9 and the cellar keeps its 5.
    EXPECT_EQ(RunText("setall " + code + ", 77, 9"), 1);
    EXPECT_EQ(cellar->ValueVar->Value.Int(), 5);
    EXPECT_EQ(coded->ValueVar->Value.Int(), 9);
    EXPECT_EQ(other->ValueVar->Value.Int(), 0);
    // An empty selector and a device code that is no number end with different results, -511 and
    // -514.
    EXPECT_EQ(RunText("setall " + empty + ", " + keller + ", 5"), -511);
    EXPECT_EQ(RunText("setall " + code + ", " + keller + ", 5"), -514);
}

TEST_F(FurtherStatements, DeadBandEngineCommandsAndWaitsByName) {
    TRtObject* temp = AddObject("TEMP", 'N', TRtValue::MakeDouble(20.0));
    temp->ValueVar->Name = "TEMP.TEMP";
    const std::string name = T("Temp"), comma = T("setzedt=,"), point = T("SETZEDT=."), quit = T("Beenden");
    const std::string band = V(Var(TRtValue::MakeDouble(0.5)));
    EXPECT_EQ(RunText("deadband " + name + ", " + band), 1);
    ASSERT_TRUE(temp->ValueVar->HistoryDeadBand.has_value());
    EXPECT_EQ(temp->ValueVar->HistoryDeadBand->Band, 0.5);
    // A new dead band starts with -9999.0 as its last value, not with the 20.0 that the variable
    // holds.
    EXPECT_EQ(temp->ValueVar->HistoryDeadBand->LastValue, -9999.0);

    // The decimal sign is switched by a lower-case command and back by an upper-case one, so
    // commands are recognised in either case.
    EXPECT_EQ(RunText("command " + comma), 1);
    EXPECT_FALSE(UseDecimalPoint.load());
    EXPECT_EQ(RunText("command " + point), 1);
    EXPECT_TRUE(UseDecimalPoint.load());
    EXPECT_FALSE(QuitRequested.load());
    EXPECT_EQ(RunText("command " + quit), 1);
    EXPECT_TRUE(QuitRequested.load());

    // All three wait fields are set beforehand so that the clearing of each one shows.
    TRtObject* waiting = AddObject("WARTET", 'M', TRtValue::MakeBool(false));
    waiting->WaitState = 1;
    waiting->WakeUpTime = 12345;
    waiting->Resume = true;
    EXPECT_EQ(RunText("stopwait " + O(waiting)), 1);
    EXPECT_EQ(waiting->WaitState, 0);
    EXPECT_EQ(waiting->WakeUpTime, 0);
    EXPECT_FALSE(waiting->Resume);
}

TEST_F(FurtherStatements, ChannelsOfAnObjectWithoutChannelRecordStayAsTheyAre) {
    TRtObject* plain = AddObject("PLAIN", 'N', TRtValue::MakeInt(4));
    // A missing channel record is no error: the run ends with 1 and the value stays 4. With "none"
    // in place of the object it ends with -9047.
    EXPECT_EQ(RunText("clearchannels " + O(plain)), 1);
    EXPECT_EQ(plain->ValueVar->Value.Int(), 4);
    EXPECT_EQ(RunText("clearchannels none"), -9047);
}

// Programs queue mails while another thread takes them out.
TEST_F(FurtherStatements, MailQueueIsSharedWithTheMailThread) {
    const std::string to = T("a@b.de"), subject = T("Betreff"), body = T("Text");
    std::atomic<bool> done{false};
    std::atomic<int> taken{0};
    std::thread mailThread([&] {
        // After done is set, the loop goes on until the queue is empty, so the mails queued last
        // are still taken. Testing done alone could leave some behind.
        while (!done.load() || MailQueueLast.load() >= 0) {
            for (const TMailJob& job : TakeMailJobs()) {
                EXPECT_EQ(job.Recipients, "a@b.de");
                ++taken;
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(RunText("mail " + to + ", " + subject + ", " + body), 1);
    done = true;
    mailThread.join();
    // Fewer than 200 is accepted, but more would mean that a mail was handed out twice.
    EXPECT_GT(taken.load(), 0);
    EXPECT_LE(taken.load(), 200);
}

// "workfile" closes the output file from the server thread while programs write it.
TEST_F(FurtherStatements, OutputFileClosesFromAnotherThreadWhileWritten) {
    const std::string name = T("daten.txt"), line = T("x");
    const std::string path = AbsoluteFilePath((folder.Path() / "daten.txt").string());
    std::atomic<bool> done{false};
    std::thread closer([&] {
        while (!done.load()) {
            CloseMacroFileAt(path);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(RunText("writeline " + name + ", " + line + ", 0"), 1);
    done = true;
    closer.join();
    // Closes what the last write may have left open, so that everything is in the file before it
    // is read.
    CloseMacroFile();
    // One x for each of the 200 runs, with no line breaks: a file closed between two writes must
    // be continued at its end, or earlier text would be lost.
    EXPECT_EQ(ReadWhole(folder.Path() / "daten.txt"), std::string(200, 'x'));
}

} // namespace

namespace {

// Programs mark objects changed and write their flags while a server thread
// sets the same objects: every mark takes ValueLock, so no changed-list entry
// is lost and ThreadSanitizer finds no race.
TEST_F(FurtherStatements, ChangeMarksAndFlagsRaceWithSetsOfTheSameObjects) {
    TRtObject* lamp = AddObject("LAMPE", 'S', TRtValue::MakeInt(0));
    TRtObject* blind = AddObject("ROLLO", 'S', TRtValue::MakeInt(0));
    AllocChangedList(ObjCount());
    std::atomic<bool> done{false};
    std::thread server([&] {
        // The count starts at 1 while the objects hold 0, so each set brings a new value.
        for (int i = 1; !done.load(); ++i) {
            SetVarValueBySource(lamp->ValueVar, TRtValue::MakeInt(i), ChangeSource::RpcSet, 0);
            SetVarValueBySource(blind->ValueVar, TRtValue::MakeInt(i), ChangeSource::RpcSet, 0);
        }
    });
    const std::string program = "resend " + O(lamp) + "\nreadback " + O(blind) + "\nsendstop " + O(lamp) +
                                "\nclearchanged " + O(blind) + "\ndisable " + O(lamp) + "\nenable " + O(lamp) +
                                "\nsendchannels " + O(blind);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(RunText(program), 1);
        // Comes at 0, 50 and so on up to 250. The 49 runs after the last take mark both objects
        // again, which the count at the end relies on.
        if (i % 50 == 0) {
            // The execution thread's turn: take the list and start again.
            std::lock_guard lock(ValueLock);
            for (int n = 0; n <= ChangedList.Last; ++n)
                if (TRtObject* o = ObjectAt(ChangedList.Entries[static_cast<std::size_t>(n)].Object))
                    o->InList = false;
            // The list, its count and the objects' InList flags are reset under one lock, since a
            // mark in between would leave flag and list disagreeing.
            ChangedList.Last = -1;
            ChangedObjectCount = 0;
        }
    }
    done = true;
    server.join();
    std::lock_guard lock(ValueLock);
    int inList = 0;
    for (int n = 0; n <= ChangedList.Last; ++n) {
        const int index = ChangedList.Entries[static_cast<std::size_t>(n)].Object;
        inList += index == lamp->Index || index == blind->Index;
    }
    EXPECT_EQ(inList, 2); // each once, both marked since the last take
    EXPECT_TRUE(lamp->InList && blind->InList);
    EXPECT_EQ(lamp->AS, 1);
}

} // namespace
