// The job thread beside the threads that fill job slots, and a restart while
// a job runs: results reach the variables and release the waiting programs,
// and a job of released tables writes nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "engine/core/EngineConfig.h"
#include "engine/core/jobs/Jobs.h"
#include "engine/core/logs/SysLog.h"
#include "testsupport/engine/EngineTestSupport.h"
#include "engine/core/values/ValueSetter.h"
#include "engine/net/TlsClient.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/ChildProcess.h"

namespace {

// Fills a slot with a web request of the owner into the result variable.
bool QueueRequest(TRtObject& owner, const std::string& url, int resultIndex) {
    // A negative slot means that none is free. The owner is untouched then, so callers can simply
    // try again, as the tests do through WaitUntil.
    const int slot = TakeJobSlot(kLastStatementSlot);
    if (slot < 0) return false;
    TJobSlot& s = JobSlots[slot];
    s.Kind = static_cast<int>(TJobKind::HttpRequest);
    s.A = TRtValue::MakeText(url);
    s.B = TRtValue::MakeInt(0);
    // For this kind the third argument is the index of the variable that receives the answer.
    s.C = TRtValue::MakeInt(resultIndex);
    s.Origin = 'H';
    // The wait state must be set before the slot is published. Afterwards the job may already have
    // finished and stored 0, and a late 2 would leave the program waiting for good.
    std::atomic_ref<int>(owner.WaitState).store(2);
    SetJobOwner(s, owner);
    // Publishing comes last because it hands the slot to the job thread, which must find the
    // arguments and the owner complete.
    PublishJobSlot(slot);
    return true;
}

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    // The limit counts the sleeps, not the clock: 20000 ms are 4000 checks with 5 ms between them,
    // and slow checks or late wake-ups make the real wait longer.
    for (int waited = 0; waited < ms; waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more check after the last sleep, so a condition that came true during it still counts.
    return done();
}

class JobThreadTest : public ::testing::Test {
protected:
    void SetUp() override { FreeEngineTables(); }
    void TearDown() override {
        // The thread is stopped first, since a running job still uses its slot and the tables that
        // the next two calls reset and free.
        stopJobThread();
        ResetJobSlotsForNewRun();
        FreeEngineTables();
    }
};

TEST_F(JobThreadTest, JobsOfSeveralThreadsReachTheirVariables) {
    constexpr int kPrograms = 4;
    constexpr int kRounds = 5;
    const RefusingPort refusing;
    // The leading star selects the plain socket client. The device requests below use the same
    // address without it.
    const std::string deadUrl = "*http://127.0.0.1:" + std::to_string(refusing.port()) + "/x";
    std::vector<TRtObject*> programs;
    for (int i = 0; i < kPrograms; ++i)
        programs.push_back(AddObject("P" + std::to_string(i), 'M', TRtValue::MakeText("")));
    TRtObject* device = AddObject("DEV", 'S', TRtValue::MakeInt(0, TRtValueType::rvListItem));
    startJobThread();

    // One writer for the programs, one for device requests, while the
    // program values are read beside them.
    std::atomic<bool> done{false};
    std::thread devices([&] {
        while (!done.load()) {
            {
                // Queueing for a device happens under the shared engine lock, which is released
                // before the sleep so that it is not held between two requests.
                std::shared_lock lock(EngineLock);
                // Whether a given request finds a slot does not matter here: the loop keeps the
                // sender side busy while the programs queue theirs.
                queueDeviceHttpJob(kLastSenderSlot, *device, deadUrl.substr(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        // The old answers are cleared so that the text of the round before cannot pass for the new
        // one.
        for (TRtObject* program : programs) {
            std::lock_guard values(ValueLock);
            program->ValueVar->Value = TRtValue::MakeText("");
        }
        for (TRtObject* program : programs)
            ASSERT_TRUE(WaitUntil([&] { return QueueRequest(*program, deadUrl, program->ValueVarIndex); }));
        for (TRtObject* program : programs) {
            // WaitState 0 is the signal that the answer is in place. The value lock is taken after
            // this wait, so it is not held while polling.
            ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<int>(program->WaitState).load() == 0; }));
            std::lock_guard values(ValueLock);
            EXPECT_EQ(program->ValueVar->Value.Text, "ERROR Host not found");
        }
    }
    // The flag must be set before the join, as the device thread loops until it sees it.
    done = true;
    devices.join();
    // A device request makes nobody wait: the device's state is still 0 after all the rounds.
    EXPECT_EQ(std::atomic_ref<int>(device->WaitState).load(), 0);
}

// A peer that answers each request only when told to.
class HeldPeer {
public:
    HeldPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port is left at 0, so the system picks a free one; getsockname below reads back
        // which it was.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int fd = accept(listener_, nullptr, nullptr);
            // Reached when the destructor shuts the listener down before anybody connected.
            if (fd < 0) return;
            char buffer[4096];
            (void)!recv(fd, buffer, sizeof buffer, 0);
            // Set after the request has been read, so Accepted() means that a job is in the middle
            // of its request, not merely connected.
            accepted_ = true;
            while (!answer_.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The reply gives no length; closing the connection marks its end.
            const std::string reply = "HTTP/1.0 200 OK\r\n\r\nthe answer";
            (void)!send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(fd);
        });
    }
    ~HeldPeer() {
        // The flag frees a thread that holds back its reply, and the shutdown wakes one still
        // blocked in accept. Both must come before the join, and the listener is closed after it
        // because the thread uses it until then.
        answer_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    bool Accepted() const { return accepted_.load(); }
    void Answer() { answer_ = true; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> accepted_{false};
    std::atomic<bool> answer_{false};
    std::thread thread_;
};

TEST_F(JobThreadTest, ARestartKeepsTheRunningJobAndItWritesIntoNoNewTable) {
    // The peer is destroyed at the end of the test body, before TearDown stops the job thread.
    // Even after a failed assertion a job hanging on it therefore gets its answer first.
    HeldPeer peer;
    TRtObject* program = AddObject("OLD", 'M', TRtValue::MakeText("old"));
    startJobThread();
    // Result index 0 is the variable of OLD. After the restart the same index belongs to NEW, so a
    // late write by index would show up there.
    ASSERT_TRUE(QueueRequest(*program, "http://127.0.0.1:" + std::to_string(peer.Port()) + "/x", 0));
    // Queued behind the running job, from the old tables as well.
    ASSERT_TRUE(QueueRequest(*program, "*http://127.0.0.1:1/never", 0));
    // Without this wait the first job could still be queued at the restart, and the reset would
    // drop it instead of meeting it while it runs.
    ASSERT_TRUE(WaitUntil([&] { return peer.Accepted(); }));

    // The restart: the tables go, new ones come, the engine initialisation resets the slots.
    FreeEngineTables();
    TRtObject* fresh = nullptr;
    {
        // The job thread is still alive, so the new tables are filled under the exclusive engine
        // lock.
        std::unique_lock lock(EngineLock);
        fresh = AddObject("NEW", 'M', TRtValue::MakeText("new"));
        // The new program is made to wait as well, so that a release meant for the old one would
        // be seen as a change from 2 to 0.
        std::atomic_ref<int>(fresh->WaitState).store(2);
    }
    ResetJobSlotsForNewRun();
    int running = 0, ready = 0;
    for (const TJobSlot& slot : JobSlots) {
        running += slot.State.load() == JobSlotRunning;
        ready += slot.State.load() == JobSlotReady;
    }
    // The running job keeps its slot, since its thread is still working with it; the queued one is
    // dropped by the reset.
    EXPECT_EQ(running, 1);
    EXPECT_EQ(ready, 0);

    peer.Answer();
    // Once all slots are free the old job has finished, so the checks below cannot run ahead of a
    // late write.
    ASSERT_TRUE(WaitUntil([] {
        for (const TJobSlot& slot : JobSlots)
            if (slot.State.load() != JobSlotFree) return false;
        return true;
    }));
    std::lock_guard values(ValueLock);
    EXPECT_EQ(fresh->ValueVar->Value.Text, "new");
    EXPECT_EQ(std::atomic_ref<int>(fresh->WaitState).load(), 2);
}

} // namespace

namespace {

// A web address with CR, LF or NUL would add header lines: the job refuses
// it before connecting, over either client, and the program gets the error.
TEST_F(JobThreadTest, LineBreaksInAWebAddressAreRefusedBeforeConnecting) {
    // This listener never calls accept. The system still completes connections into its backlog,
    // so an attempt would leave a trace for the poll at the end.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    TRtObject* program = AddObject("P", 'M', TRtValue::MakeText(""));
    startJobThread();
    // The addresses cover CR with LF, a bare LF and a NUL. The last needs its explicit length of
    // 4, because a string built from the plain literal would end before the NUL.
    const std::string urls[] = {
        "*" + base + "/x HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /y", // plain socket
        base + "/x\nX-Injected: 1",                                // the HTTP client
        "*" + base + std::string("/x\0y", 4),
    };
    for (const std::string& url : urls) {
        ASSERT_TRUE(WaitUntil([&] { return QueueRequest(*program, url, program->ValueVarIndex); }));
        ASSERT_TRUE(WaitUntil([&] { return std::atomic_ref<int>(program->WaitState).load() == 0; }));
        std::lock_guard values(ValueLock);
        EXPECT_EQ(program->ValueVar->Value.Text, "*ERROR - Calling HTTP-Request");
    }
    // Nobody connected.
    pollfd waiting{listener, POLLIN, 0};
    // With a timeout of 0 the poll returns at once; a result of 0 means that no connection is
    // pending on the listener.
    EXPECT_EQ(::poll(&waiting, 1, 0), 0);
    ::close(listener);
}

} // namespace

namespace {

// A loopback peer that serves each connection with its own handler on a
// thread of its own, until it is destroyed.
class ServingPeer {
public:
    // The handler must not close the descriptor, as that is done after it returns. A handler that
    // loops has to watch the ending flag, or the destructor waits for it without end.
    explicit ServingPeer(std::function<void(int fd, const std::atomic<bool>& ending)> serve)
        : serve_(std::move(serve)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                std::lock_guard lock(mutex_);
                // A connection that arrives during the shutdown is closed without starting a
                // handler.
                if (ending_.load()) {
                    close(fd);
                    return;
                }
                connections_.emplace_back([this, fd] {
                    serve_(fd, ending_);
                    close(fd);
                });
            }
        });
    }
    ~ServingPeer() {
        // The order matters: the flag lets looping handlers finish, and the shutdown makes accept
        // fail so that the acceptor ends. The acceptor is joined before the list is walked because
        // it is the one that adds threads to it.
        ending_ = true;
        shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        for (std::thread& t : connections_)
            t.join();
        close(listener_);
    }
    int Port() const { return port_; }

private:
    std::function<void(int, const std::atomic<bool>&)> serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> ending_{false};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Takes what a single recv delivers, at most 4096 bytes, which is enough for the short requests
// here. A closed connection or an error gives an empty string.
std::string ReadRequest(int fd) {
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Fills a slot with a read of a central's system variable into the result variable.
bool QueueSysVarRead(TRtObject& owner, int resultIndex) {
    const int slot = TakeJobSlot(kLastStatementSlot);
    if (slot < 0) return false;
    TJobSlot& s = JobSlots[slot];
    s.Kind = static_cast<int>(TJobKind::GetCentralSysVar);
    s.A = TRtValue::MakeText("Licht");
    // The arguments are laid out differently from a web request: the result index stands in B and
    // the host in C. The port is not part of the job; a test sets it with SetScriptInterfacePort.
    s.B = TRtValue::MakeInt(resultIndex);
    s.C = TRtValue::MakeText("127.0.0.1");
    std::atomic_ref<int>(owner.WaitState).store(2);
    SetJobOwner(s, owner);
    PublishJobSlot(slot);
    return true;
}

// Adds a system log in a scratch folder to the job thread tests, so that a test can check the
// lines its jobs wrote as well as their results.
class JobLanesTest : public JobThreadTest {
protected:
    void SetUp() override {
        JobThreadTest::SetUp();
        SpecialObjects.Set(SpecialObject::SysLogSwitch, -1); // level 1 lines pass
        PfHistText = folder.Prefix();
        PfWriteText.clear();
        SysLogOn = true;
        InitLogPaths();
    }
    void TearDown() override {
        // The base class goes first because it stops the job thread; a job still running could
        // otherwise write to the log while its paths are released.
        JobThreadTest::TearDown();
        ReleaseLogPaths();
        SysLogOn = false;
        PfHistText.clear();
        // The port is shared state and would otherwise still point to a peer that is gone.
        SetScriptInterfacePort(8181);
    }
    static bool Released(TRtObject* program) { return std::atomic_ref<int>(program->WaitState).load() == 0; }
    // Returns a copy made under the value lock, so callers can compare it without holding the
    // lock. A value without text reads as an empty string.
    static std::string Value(TRtObject* program) {
        std::lock_guard values(ValueLock);
        return program->ValueVar->Value.Text.value_or("");
    }

    ScratchFolder folder;
};

// A web peer that trickles its answer for ever holds its own lane until the
// job's deadline, never a job of another kind; the web request behind it runs
// once the deadline ended the first with what came, and the log says so.
TEST_F(JobLanesTest, ATricklingPeerHoldsNoOtherKindAndEndsAtTheDeadline) {
    ServingPeer trickling([](int fd, const std::atomic<bool>& ending) {
        ReadRequest(fd);
        std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) <= 0) return;
        const std::string chunk = "14\r\n....twenty bytes..\r\n";
        // Something arrives every 300 ms, so the peer never looks silent and the request has to be
        // ended by its total time. The loop stops when the peer is destroyed or when the client
        // has closed and send fails.
        while (!ending.load() && send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // One reply serves both uses of this peer: the system variable read takes the 42 out of it,
    // while the web request stores the answer with its tags.
    ServingPeer quick([](int fd, const std::atomic<bool>&) {
        ReadRequest(fd);
        const std::string reply = "HTTP/1.0 200 OK\r\n\r\n<VARVAL>42</VARVAL>";
        (void)!send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    SetScriptInterfacePort(quick.Port());
    TRtObject* slow = AddObject("SLOW", 'M', TRtValue::MakeText(""));
    TRtObject* behind = AddObject("BEHIND", 'M', TRtValue::MakeText(""));
    TRtObject* central = AddObject("CENTRAL", 'M', TRtValue::MakeText(""));
    startJobThread();
    const std::string base = "http://127.0.0.1:";
    // The slow request is queued before the other web request, so that one has to wait behind it.
    ASSERT_TRUE(QueueRequest(*slow, base + std::to_string(trickling.Port()) + "/endless", slow->ValueVarIndex));
    ASSERT_TRUE(QueueRequest(*behind, base + std::to_string(quick.Port()) + "/next", behind->ValueVarIndex));
    ASSERT_TRUE(QueueSysVarRead(*central, central->ValueVarIndex));

    // The central's job runs beside the trickling one.
    ASSERT_TRUE(WaitUntil([&] { return Released(central); }, 25000));
    // The wait above allows 25 s, less than the 30 s after which the slow request is ended, so
    // that request must still be running here.
    EXPECT_FALSE(Released(slow));
    EXPECT_EQ(Value(central), "42");
    // The web request waits in its lane's order, then both end.
    EXPECT_FALSE(Released(behind));
    // The limit has to cover the rest of the 30 s and the request that runs afterwards.
    ASSERT_TRUE(WaitUntil([&] { return Released(slow) && Released(behind); }, 120000));
    // Searching backwards from position 0 tests whether the text starts with the status line. What
    // arrived before the deadline is kept as the value, not replaced by an error text.
    EXPECT_EQ(Value(slow).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "what came";
    EXPECT_NE(Value(slow).find("twenty bytes"), std::string::npos);
    EXPECT_NE(Value(behind).find("<VARVAL>42</VARVAL>"), std::string::npos);
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    EXPECT_NE(log.find("Error - Web request: answer of 127.0.0.1:" + std::to_string(trickling.Port()) +
                       " ended after 30 s at "),
              std::string::npos)
        << log;
}

// What keeps a web request from its whole answer is one line naming the peer.
TEST_F(JobLanesTest, EachWayOfMissingTheAnswerIsOneLineNamingThePeer) {
    net::SetTlsTrustFile(HttpPeer::CertPath("test-ca.pem"));
    HttpPeer otherName("secret", "server-other.pem");
    ASSERT_NE(otherName.Port(), 0);
    // Reads the request and returns, upon which the peer closes the connection: the client was
    // connected but gets no byte of an answer.
    ServingPeer closing([](int fd, const std::atomic<bool>&) { ReadRequest(fd); });
    ServingPeer flooding([](int fd, const std::atomic<bool>& ending) {
        ReadRequest(fd);
        const std::string block(64 * 1024, 'a');
        // 80 blocks of 65536 bytes make 5242880, more than the 4194304 at which the answer is cut;
        // that limit is reached with block 64. Once the client closes, send fails and the handler
        // returns early.
        for (int i = 0; i < 80 && !ending.load(); ++i)
            if (send(fd, block.data(), block.size(), MSG_NOSIGNAL) <= 0) return;
    });
    const int closedPort = FreeLoopbackPort();
    const std::string local = "127.0.0.1:";
    // Each line is given up to the part that the test does not fix, such as the reason after
    // "refused: ".
    const struct {
        std::string url;
        std::string line;
    } cases[] = {
        {"https://" + local + std::to_string(otherName.Port()) + "/",
         "Error - Web request: certificate of " + local + std::to_string(otherName.Port()) + " refused: "},
        {"http://" + local + std::to_string(closing.Port()) + "/",
         "Error - Web request: no answer from " + local + std::to_string(closing.Port())},
        {"http://" + local + std::to_string(flooding.Port()) + "/",
         "Error - Web request: answer of " + local + std::to_string(flooding.Port()) + " cut at 4194304 bytes"},
        {"http://" + local + std::to_string(closedPort) + "/",
         "Error - Web request: no connection to " + local + std::to_string(closedPort)},
    };
    TRtObject* program = AddObject("P", 'M', TRtValue::MakeText(""));
    startJobThread();
    for (const auto& c : cases) {
        // The cases run one after the other, each waiting for its release, so a slot is expected
        // at the first try.
        ASSERT_TRUE(QueueRequest(*program, c.url, program->ValueVarIndex));
        ASSERT_TRUE(WaitUntil([&] { return Released(program); }, 60000)) << c.url;
    }
    // Sets the trust file back once the last request is done, as the setting would outlast this
    // test.
    net::SetTlsTrustFile({});
    const std::string log = ReadWhole(folder.Path() / "syslog.txt");
    for (const auto& c : cases)
        EXPECT_EQ(Occurrences(log, c.line), 1u) << c.line << "\n" << log;
    // The certificate is refused during the handshake, so the request itself was not sent to that
    // peer.
    EXPECT_EQ(otherName.RequestCount(), 0);
}

} // namespace
