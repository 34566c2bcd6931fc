/*
 * Drives TChildProgram with real processes: a small Python listener, sleep, a shell and a path
 * that does not exist. Each test starts a program, lets the Qt loop run until the signals recorded
 * by TWatch show the expected state, and then checks the stop step, the exit or the pid.
 * TestCoreApp comes before the child is made, and the outcomes are awaited through RunLoopUntil,
 * since the signals come while the loop runs.
 */
#include "common/qt/ChildProgram.h"
#include "common/qt/tests/waits/QtLoopTestSupport.h"
#include "testsupport/ChildProcess.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Counts the signals instead of only flagging them, so that one emitted twice shows as 2 where a
// test expects 1.
struct TWatch {
    int started = 0;
    int listening = 0;
    int stopped = 0;
    bool crashed = false;
    // Starts at a value no clean exit gives, so a check for 0 passes only after stopped has
    // reported it.
    int exitCode = -1;
    // Empty until startFailed arrives, which is what the missing-program test waits on.
    QString failed;
    explicit TWatch(TChildProgram& child) {
        QObject::connect(&child, &TChildProgram::started, [this] { ++started; });
        QObject::connect(&child, &TChildProgram::listening, [this] { ++listening; });
        QObject::connect(&child, &TChildProgram::stopped, [this](int code, bool crash) {
            ++stopped;
            exitCode = code;
            crashed = crash;
        });
        QObject::connect(&child, &TChildProgram::startFailed, [this](const QString& error) { failed = error; });
    }
};

// A listener on 127.0.0.1:port that binds after a while and ends on "end".
const QString kListener = QStringLiteral(
    "import socket, sys, time\n"
    "time.sleep(0.3)\n"
    "s = socket.socket()\n"
    "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
    "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
    "s.listen()\n"
    "while True:\n"
    "    c, _ = s.accept()\n"
    "    if c.recv(16).startswith(b'end'):\n"
    "        sys.exit(0)\n");

// Connects to the listener and asks it to exit. A refused connection sends nothing and is not
// reported here; the test would see it as a stop that went beyond the Request step.
void SendEnd(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) (void)::send(fd, "end", 3, 0);
    ::close(fd);
}

// Signal 0 delivers nothing and only checks the pid. A zombie still has its pid, so true means the
// process was reaped too, not just ended.
bool Gone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HA_UNDER_TSAN 1
#endif
#endif

// ThreadSanitizer's runtime cannot follow the clone QProcess starts a program
// with (it stops in its fork handling); the class has no cross-thread path.
#ifdef HA_UNDER_TSAN
#define SKIP_UNDER_TSAN() GTEST_SKIP() << "QProcess's clone is not followed by ThreadSanitizer"
#else
// A harmless expression, so the macro still takes its semicolon. In the other branch GTEST_SKIP
// returns from the calling function, so the macro has to stand in the test body itself.
#define SKIP_UNDER_TSAN() (void)0
#endif

} // namespace

TEST(ChildProgram, ListeningOnceThePortAnswersThenStopsOnItsOwnRequest) {
    SKIP_UNDER_TSAN();
    TestCoreApp();
    const int port = FreeLoopbackPort();
    TChildProgram child;
    TWatch watch(child);
    child.setListenPort(port, 20ms);
    int requests = 0;
    child.setStopRequest([&requests, port] {
        ++requests;
        SendEnd(port);
    });
    // Far longer than the listener needs to answer "end", so a stop that ends at Request was not
    // helped along by a signal.
    child.setStopTimes(5s, 5s);
    ASSERT_TRUE(child.start(QStringLiteral("python3"), {QStringLiteral("-c"), kListener, QString::number(port)}));
    EXPECT_FALSE(child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")})) << "a second program while one runs";
    ASSERT_TRUE(RunLoopUntil([&] { return watch.started == 1; }));
    // Holds because of the listener's 0.3 s sleep before it binds.
    EXPECT_EQ(watch.listening, 0) << "listening before the program bound its port";
    ASSERT_TRUE(RunLoopUntil([&] { return watch.listening == 1; }));
    EXPECT_TRUE(child.isListening());
    child.stop();
    ASSERT_TRUE(RunLoopUntil([&] { return watch.stopped == 1; }));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(child.stopStep(), TChildProgram::TStopStep::Request);
    EXPECT_FALSE(watch.crashed);
    EXPECT_EQ(watch.exitCode, 0);
    EXPECT_EQ(watch.listening, 1);
}

// Each step is taken only when the one before did not end the program in its time.
TEST(ChildProgram, StopSequenceGoesOnToTerminateAndKill) {
    SKIP_UNDER_TSAN();
    TestCoreApp();
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        bool withRequest;
        // The step at which the program is expected to end, compared with stopStep() afterwards.
        TChildProgram::TStopStep lastStep;
    };
    const Case cases[] = {
        {"sleep, no request", QStringLiteral("/bin/sleep"), {QStringLiteral("60")}, false,
         TChildProgram::TStopStep::Terminate},
        {"sleep, request ignored", QStringLiteral("/bin/sleep"), {QStringLiteral("60")}, true,
         TChildProgram::TStopStep::Terminate},
        {"SIGTERM ignored", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 60")},
         true, TChildProgram::TStopStep::Kill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChildProgram child;
        TWatch watch(child);
        int requests = 0;
        if (c.withRequest) child.setStopRequest([&requests] { ++requests; });
        child.setStopTimes(150ms, 150ms);
        ASSERT_TRUE(child.start(c.program, c.arguments));
        ASSERT_TRUE(RunLoopUntil([&] { return watch.started == 1; }));
        // Without this pause SIGTERM could reach the shell before its trap is set, and the last
        // case would end at Terminate. An ignored signal stays ignored across exec, so sleep
        // inherits it under the same pid.
        RunLoopFor(200); // the shell has set its trap
        const qint64 pid = child.pid();
        QElapsedTimer elapsed;
        elapsed.start();
        child.stop();
        child.stop(); // a second stop does not restart the sequence
        ASSERT_TRUE(RunLoopUntil([&] { return watch.stopped == 1; }));
        EXPECT_EQ(child.stopStep(), c.lastStep);
        EXPECT_EQ(requests, c.withRequest ? 1 : 0);
        // Both SIGTERM and SIGKILL end the program by a signal, which QProcess reports as a crash.
        EXPECT_TRUE(watch.crashed);
        EXPECT_TRUE(Gone(pid));
        // Counts the waits that must run out before the last step: 0 for sleep without a request,
        // 1 when the request is ignored, 2 when SIGTERM is ignored too. The lower bounds are then
        // -10, 140 and 290 ms, the 10 ms being slack for timers that fire a little early.
        const int steps = (c.withRequest ? 1 : 0) + (c.lastStep == TChildProgram::TStopStep::Kill ? 1 : 0);
        EXPECT_GE(elapsed.elapsed(), steps * 150 - 10);
        EXPECT_FALSE(child.running());
    }
}

TEST(ChildProgram, DestroyedWhileRunningLeavesNothingRunning) {
    SKIP_UNDER_TSAN();
    TestCoreApp();
    qint64 pid = 0;
    {
        QObject window;
        auto* child = new TChildProgram(&window);
        TWatch watch(*child);
        ASSERT_TRUE(child->start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}));
        ASSERT_TRUE(RunLoopUntil([&] { return watch.started == 1; }));
        pid = child->pid();
        ASSERT_GT(pid, 0);
    }
    // The loop has not run since the scope closed, so the destructor itself must have ended and
    // reaped the program.
    EXPECT_TRUE(Gone(pid));
    RunLoopFor(20);
}

TEST(ChildProgram, MissingProgramFailsToStart) {
    SKIP_UNDER_TSAN();
    TestCoreApp();
    TChildProgram child;
    TWatch watch(child);
    // start() returns true even for a missing program; the failure comes later through
    // startFailed.
    ASSERT_TRUE(child.start(QStringLiteral("/nonexistent/program"), {}));
    ASSERT_TRUE(RunLoopUntil([&] { return !watch.failed.isEmpty(); }));
    EXPECT_EQ(watch.started, 0);
    EXPECT_FALSE(child.running());
    child.stop(); // nothing to stop
    RunLoopFor(20);
    EXPECT_EQ(watch.stopped, 0);
}
