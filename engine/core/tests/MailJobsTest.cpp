// Mail jobs in process: the account lines, queueing per recipient, and the
// mail thread taking jobs while other threads queue them and read results.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Tables.h"
#include "engine/core/EngineConfig.h"
#include "engine/core/macro/MailQueue.h"
#include "engine/core/file/MailAccount.h"
#include "engine/core/mail/MailJobs.h"
#include "testsupport/ChildProcess.h"

namespace {

// The queue, the account, the results and AlarmMailAddress are state of the whole process, so they
// are cleared around a test. Queue indexes then count from 0, whatever ran before.
class MailJobs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMailQueue();
        ResetMailAccount();
        ReleaseMailResults();
    }
    void TearDown() override {
        stopMailThread();
        ResetMailQueue();
        ResetMailAccount();
        ReleaseMailResults();
        AlarmMailAddress.clear();
    }
    static std::vector<std::string> QueuedRecipients() {
        std::vector<std::string> list;
        // MailQueueLast is the index of the last job, not a count: below 0 the list stays empty.
        // The queue is read without being taken, so call this while no other thread queues.
        for (int i = 0; i <= MailQueueLast.load(); ++i)
            list.push_back(MailQueue[static_cast<std::size_t>(i)].Recipients);
        return list;
    }
    static void Preload(int jobs) {
        ASSERT_TRUE(TakeMailQueue());
        for (int i = 0; i < jobs; ++i)
            AppendMailJobLocked({"vorher@haus.de", "s", "b", {}});
        ReleaseMailQueue();
    }
};

TEST_F(MailJobs, AccountLinesTakeTheFirstKeyWithAValue) {
    struct Case {
        const char* line;
        int result;
    };
    const Case cases[] = {
        {"SMS=mail.haus.de;", 1},
        {"US=haus", 1},
        {"PW=geheim;", 1},
        {"MA=<Haus>haus@haus.de", 1},
        {"SMP=587", 1},
        {"SSL=2", 1},
        {"SMA=0", 1},
        {"SMS=;", 0},
        {"XY=1", 0},
        {"SMA=1", 1},
    };
    // The lines build up one account, so their order counts: "SMS=;" has a known key without a
    // value, returns 0 and leaves the server set by the first line. A result of 1 says that the
    // line was taken, not that a field changed.
    for (const Case& c : cases)
        EXPECT_EQ(ReadMailAccountLine(c.line), c.result) << c.line;
    TMailAccount account = MailAccountCopy();
    EXPECT_EQ(account.Server, "mail.haus.de");
    EXPECT_EQ(account.Login, "haus");
    EXPECT_EQ(account.Password, "geheim");
    EXPECT_EQ(account.Sender, "<Haus>haus@haus.de");
    EXPECT_EQ(account.Port, 587);
    EXPECT_EQ(account.Security, 2);
    EXPECT_FALSE(account.Authenticate); // "SMA=1" leaves it

    ResetMailAccount();
    account = MailAccountCopy();
    EXPECT_EQ(account.Server + account.Login + account.Password + account.Sender, "");
    EXPECT_EQ(account.Port, 25);
    EXPECT_TRUE(account.Authenticate);
    EXPECT_EQ(account.Security, 2) << "kept across loads";
}

TEST_F(MailJobs, QueueMailMakesOneJobPerRecipient) {
    struct Case {
        const char* name;
        const char* alarm;
        const char* recipients;
        int preload;
        int result;
        std::vector<std::string> queued; // after the preloaded ones
    };
    const Case cases[] = {
        {"two addresses",
         "alarm@haus.de",
         "eins@haus.de; zwei@haus.de",
         0,
         1,
         {"eins@haus.de", "zwei@haus.de"}},
        {"empty list: the alarm address", "alarm@haus.de", "", 0, 1, {"alarm@haus.de"}},
        {"short field skipped", "alarm@haus.de", "a@b.d;zwei@haus.de", 0, 1, {"zwei@haus.de"}},
        {"empty field ends", "alarm@haus.de", "eins@haus.de;;zwei@haus.de", 0, 1, {"eins@haus.de"}},
        {"second dropped when full", "alarm@haus.de", "eins@haus.de;zwei@haus.de", 20, 1, {"eins@haus.de"}},
        {"no alarm address", "a@b.d", "eins@haus.de", 0, -100, {}},
        {"queue full", "alarm@haus.de", "eins@haus.de", 21, -411, {}},
    };
    for (const Case& c : cases) {
        ResetMailQueue();
        AlarmMailAddress = c.alarm;
        Preload(c.preload);
        EXPECT_EQ(queueMail(c.recipients, "Betreff", "Text"), c.result) << c.name;
        std::vector<std::string> queued = QueuedRecipients();
        queued.erase(queued.begin(), queued.begin() + c.preload);
        EXPECT_EQ(queued, c.queued) << c.name;
    }
    ResetMailQueue();
    ASSERT_EQ(queueMail("eins@haus.de;zwei@haus.de", "Betreff", "Text"), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(MailQueue[i].Subject, "Betreff");
        EXPECT_EQ(MailQueue[i].Body, "Text");
        EXPECT_EQ(MailQueue[i].Attachments, "");
    }

    ResetMailQueue();
    // The test holds the queue itself, so queueMail cannot take it and gives up with -415 instead
    // of waiting on.
    ASSERT_TRUE(TakeMailQueue());
    EXPECT_EQ(queueMail("eins@haus.de", "s", "b"), -415) << "busy for 100 ms";
    ReleaseMailQueue();
}

// Polls the condition on the calling thread, at most 800 times, and once more after the last sleep
// so that a late success still counts. The condition may have side effects; it is not called again
// after it returned true.
bool WaitFor(const std::function<bool()>& condition) {
    for (int waited = 0; waited < 8000; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The server thread queues, the execution thread starts mail threads, a
// program reads the results: every job is sent once, one thread at a time.
TEST_F(MailJobs, MailThreadTakesJobsWhileOthersQueueAndRead) {
    // Has to be set before the server thread starts: without an alarm address queueMail returns
    // -100, and the thread's retry loop ends on 1 alone.
    AlarmMailAddress = "alarm@haus.de";
    ReadMailAccountLine("SMS=127.0.0.1");
    const RefusingPort refusing;
    ReadMailAccountLine(("SMP=" + std::to_string(refusing.port())).c_str()); // nobody listens
    ReadMailAccountLine("MA=haus@haus.de");
    constexpr int kJobs = 6;
    std::atomic<bool> stop{false};
    std::thread server([] {
        for (int i = 0; i < kJobs; ++i)
            while (queueMail("nr" + std::to_string(i) + "@haus.de", "Betreff", "Text") != 1)
                std::this_thread::yield();
    });
    std::thread reader([&stop] {
        while (!stop.load())
            (void)MailResult(1);
    });
    int started = 0;
    ASSERT_TRUE(WaitFor([&started] {
        // A start counts when startMailThread returns 0, and a poll makes at most one. A tried job
        // is not due again yet, so kJobs starts stand for as many different jobs; the wait then
        // lasts until the last thread has ended.
        if (MailQueueLast.load() >= 0 && startMailThread() == 0) ++started;
        return started == kJobs && !MailThreadRunning();
    }));
    server.join();
    stop.store(true);
    reader.join();
    // A server nobody runs is a failure for now: each alarm mail, tried once,
    // waits again for its next try, and none has a final result yet.
    ASSERT_EQ(MailQueueLast.load(), kJobs - 1);
    std::set<std::string> recipients;
    for (int i = 0; i < kJobs; ++i) {
        const TMailJob& job = MailQueue[static_cast<std::size_t>(i)];
        // The addresses differ by their number, so a job lost or doubled would leave the set
        // smaller than kJobs.
        recipients.insert(job.Recipients);
        EXPECT_EQ(job.Tries, 1) << job.Recipients;
        EXPECT_GT(job.NotBefore, std::chrono::steady_clock::now()) << job.Recipients;
    }
    EXPECT_EQ(recipients.size(), static_cast<std::size_t>(kJobs));
    EXPECT_FALSE(MailResult(1));
    EXPECT_EQ(startMailThread(), -1) << "none is due";
}

} // namespace
