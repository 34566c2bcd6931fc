// The client never freezes while it waits for the engine: a silent engine, the
// sign-off at SIGTERM, and a restart that asks for the user again.

#include "client/tests/e2e/ClientE2eFixture.h"
#include "testsupport/PaintCounter.h"

#include "client/CheckSignonF.h"
#include "client/model/UserProof.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RpcTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace lumara {

namespace ClientE2e {
namespace {

// The slot (from 0) of the last "Signon Visu<address> -> <slot + 1>" line of a log.
std::string LastSignedOnSlot(const std::string& log) {
    const std::string arrow = " -> ";
    const std::size_t line = log.rfind("Signon Visu");
    const std::size_t at = line == std::string::npos ? line : log.find(arrow, line);
    if (at == std::string::npos) return "-1";
    return std::to_string(std::atoi(log.c_str() + at + arrow.size()) - 1);
}

// A socket listening on a free port of 127.0.0.1 (port set), or -1.
int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// An engine that takes every connection on 127.0.0.1 and never answers.
class SilentEngine {
public:
    SilentEngine() {
        fd_ = ListenOnLoopback(port_);
        if (fd_ < 0) return;
        thread_ = std::thread([this] {
            while (!stop_) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0) break;
                if (stop_) {
                    ::close(client);
                    break;
                }
                held_.push_back(client); // held open, never answered
            }
        });
    }
    ~SilentEngine() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
        for (const int client : held_) ::close(client);
    }
    int port() const { return port_; }
    int taken() const { return static_cast<int>(held_.size()); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_; // only the accepting thread touches it until the join
};

// A loopback relay between the client and the engine that can hold the engine's
// answers back (they wait in the socket until released).
class HoldingRelay {
public:
    explicit HoldingRelay(int enginePort) : enginePort_(enginePort) {
        fd_ = ListenOnLoopback(port_);
        if (fd_ < 0) return;
        thread_ = std::thread([this] { run(); });
    }
    ~HoldingRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    void hold(bool on) { holding_ = on; }

private:
    struct Pair {
        int client, engine;
    };
    // Moves what is ready from one socket to the other; false at the end or an error.
    static bool move(int from, int to) {
        char buffer[16384];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        return n > 0 && ::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
    }
    void run() {
        std::vector<Pair> pairs; // only this thread touches them
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            const bool holding = holding_;
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.engine, static_cast<short>(holding ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), 20) < 0) break;
            std::vector<Pair> kept;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const pollfd& c = fds[1 + 2 * i];
                const pollfd& e = fds[2 + 2 * i];
                bool open = true;
                if (c.revents & (POLLIN | POLLHUP | POLLERR)) open = move(pairs[i].client, pairs[i].engine);
                if (open && (e.revents & (POLLIN | POLLHUP | POLLERR))) open = move(pairs[i].engine, pairs[i].client);
                if (open) {
                    kept.push_back(pairs[i]);
                } else {
                    ::close(pairs[i].client);
                    ::close(pairs[i].engine);
                }
            }
            pairs = std::move(kept);
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                const int engine = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(static_cast<std::uint16_t>(enginePort_));
                if (client >= 0 && engine >= 0 &&
                    ::connect(engine, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    pairs.push_back({client, engine});
                } else {
                    if (client >= 0) ::close(client);
                    if (engine >= 0) ::close(engine);
                }
            }
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.engine);
        }
    }
    int enginePort_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> holding_{false};
    std::thread thread_;
};

class NeverFreezesTest : public ClientE2eTest {};

TEST_F(NeverFreezesTest, ASilentEngineLeavesTheWindowPaintedAndAnsweringThenSaysNoConnection) {
    SilentEngine silent;
    ASSERT_GT(silent.port(), 0);
    Timings().callConnectMs = 1000;
    Timings().callReplyMs = 30000; // the library would wait long: the deadline ends the wait
    Timings().callDeadlineMs = 2500;
    port = silent.port();
    QElapsedTimer clock;
    clock.start();
    startClient();
    auto* status = client->findChild<QLabel*>(QStringLiteral("StatusPanel"));
    ASSERT_NE(status, nullptr);
    PaintCounter counter;
    status->installEventFilter(&counter);
    // the event loop never stalls: a 20 ms timer's largest gap while the call waits
    qint64 largestGap = 0;
    QElapsedTimer beat;
    beat.start();
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] {
        largestGap = std::max(largestGap, beat.restart());
    });
    heart.start(20);
    ASSERT_TRUE(waitFor([&] { return silent.taken() > 0; }, 5000));
    ASSERT_TRUE(waitFor([&] { return client->connecting(); }, 2000));
    // while the sign-on waits: the window shows it, takes input and repaints
    EXPECT_EQ(client->statusText(), QStringLiteral("Verbindung zu Zentrale wird aufgebaut"));
    EXPECT_EQ(client->cursor().shape(), Qt::BusyCursor);
    EXPECT_FALSE(client->action(QStringLiteral("ConnectBt"))->isEnabled()); // no second sign-on meanwhile
    Shoot(*client, QStringLiteral("lumara-silent-engine-waiting"));
    const int paintsBefore = counter.paints;
    client->resize(client->width() + 40, client->height() + 20);
    status->update();
    dialogs.expectMessage(QStringLiteral("lumara-silent-engine-input"));
    client->action(QStringLiteral("PgmInfoMp"))->trigger(); // a command answers at once
    EXPECT_EQ(dialogs.messages.size(), 1);
    ASSERT_TRUE(waitFor([&] { return counter.paints > paintsBefore; }, 1000));
    EXPECT_TRUE(client->connecting()); // the call still waits
    // after the deadline: no connection, said as on any connection loss
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"), 10000)) << client->statusText().toStdString();
    EXPECT_GE(clock.elapsed(), 2375); // the deadline (a coarse timer: up to 5 % early)
    EXPECT_FALSE(client->signedOn());
    EXPECT_FALSE(client->connecting());
    EXPECT_NE(client->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(client->action(QStringLiteral("ConnectBt"))->isEnabled());
    EXPECT_LT(largestGap, 250) << "the event loop stalled";
    Shoot(*client, QStringLiteral("lumara-silent-engine-no-connection"));
    // closing does not wait for the silent engine either
    closeClient();
}

// The engine falls silent while the client is signed on (stopped: it still takes
// connections but answers nothing): the alive check ends at its deadline with
// "Keine Verbindung", the window answering meanwhile, and the client finds the
// engine again when it answers once more.
TEST_F(NeverFreezesTest, AnEngineFallingSilentIsALostConnectionAfterTheDeadline) {
    startEngine(false);
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    Timings().callDeadlineMs = 1500;
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    engine->signal(SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    // while the alive check waits, commands still answer
    ASSERT_TRUE(waitFor([&] { return client->cursor().shape() == Qt::BusyCursor; }, 5000));
    dialogs.expectMessage();
    client->action(QStringLiteral("PgmInfoMp"))->trigger();
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(client->signedOn());
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung"), 10000));
    EXPECT_GE(clock.elapsed(), 1425);
    EXPECT_TRUE(client->waitingForNewEngine());
    EXPECT_TRUE(client->listedTexts().isEmpty());
    engine->signal(SIGCONT);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    EXPECT_TRUE(client->signedOn());
    EXPECT_EQ(client->listedTexts().size(), 3);
}

// SIGTERM (a session ending, kill) and SIGINT (Ctrl-C) close the client as the
// user would: it signs off (at once; the wait is only the failure's limit).
TEST_F(NeverFreezesTest, SigTermAndSigIntCloseTheClientWithASignOff) {
    startEngine(false);
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto count = [&](const std::string& text) {
        const std::string log = sysLog();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const std::size_t signOns = count("Signon Visu127.0.0.1 -> ");
        const std::size_t signOffs = count("Signoff Visu");
        ChildProcess lumara({EngineTest::ProgramPath("Lumara"), "127.0.0.1:" + std::to_string(port)},
                            (folder.path() / "lumara.txt").string());
        ASSERT_TRUE(lumara.Spawned());
        ASSERT_TRUE(waitFor([&] { return count("Signon Visu127.0.0.1 -> ") > signOns; }))
            << sysLog() << EngineTest::ReadFile(folder.path() / "lumara.txt");
        // the engine gives a new client the slot its address did not hold last
        const std::string alive = LastSignedOnSlot(sysLog()) + ";127.0.0.1";
        ASSERT_EQ(commandText(1300, alive), "1");
        lumara.Signal(signal);
        ASSERT_TRUE(waitFor([&] { return commandText(1300, alive) == "3"; }, 30000));
        EXPECT_EQ(lumara.Wait(std::chrono::seconds(10)), std::optional<int>(0));
        EXPECT_GT(count("Signoff Visu"), signOffs) << sysLog();
    }
}

// The window closes while its sign-on is on its way and the engine has granted
// the slot already: the close waits for the answer and gives that slot back; an
// answer that never comes holds the close up for the sign-off's deadline only.
TEST_F(NeverFreezesTest, ClosingWhileTheSignOnIsOnItsWayGivesTheGrantedSlotBack) {
    startEngine(false);
    HoldingRelay relay(port);
    ASSERT_GT(relay.port(), 0);
    port = relay.port(); // the client reaches the engine through the relay
    const auto signedOnSlots = [&] {
        const std::string log = sysLog();
        std::size_t n = 0;
        for (std::size_t at = log.find("Signon Visu"); at != std::string::npos; at = log.find("Signon Visu", at + 1)) ++n;
        return n;
    };
    for (const bool answerComes : {true, false}) {
        SCOPED_TRACE(answerComes ? "the answer comes" : "no answer");
        const std::size_t before = signedOnSlots();
        relay.hold(true);
        startClient();
        ASSERT_TRUE(waitFor([&] { return signedOnSlots() > before; })) << sysLog();
        const std::string alive = LastSignedOnSlot(sysLog()) + ";127.0.0.1";
        ASSERT_EQ(commandText(1300, alive), "1");
        client->close();
        QElapsedTimer clock;
        clock.start();
        if (answerComes) {
            QApplication::processEvents();
            EXPECT_FALSE(client->closeFinished()); // it waits for the sign-on's answer
            relay.hold(false);
            ASSERT_TRUE(waitFor([&] { return client->closeFinished(); }, 5000));
            EXPECT_EQ(commandText(1300, alive), "3");
        } else {
            ASSERT_TRUE(waitFor([&] { return client->closeFinished(); }, 5000));
            EXPECT_GE(clock.elapsed(), Timings().closeSignOffMs * 95 / 100); // a coarse timer
            relay.hold(false);
        }
        client.reset();
    }
}

using Home = testproject::ClientHome;

// A stand-in engine whose first challenge asks for 10,000,000 derivation rounds,
// far beyond the client's bound: that try sends no proof. Its next challenge
// asks for the bound itself, which the client derives on its worker. The window
// keeps its event loop running throughout.
TEST_F(NeverFreezesTest, AChallengeAskingTooManyRoundsFreezesNothing) {
    std::atomic<int> signOns{0}, checks{0};
    StandInEngine standIn([&](int code) {
        std::string answer = "1";
        if (code == 1001) {
            // the first try signs on for its own challenge, as every try does
            const int rounds = signOns++ < 2 ? 10'000'000 : kMaxProofRounds;
            answer = StandInUserSignOn(rounds);
        } else if (code == 1003) {
            ++checks;
            answer = "*F";
        }
        return answer;
    });
    ASSERT_TRUE(useStandIn(standIn));

    qint64 largestGap = 0;
    QElapsedTimer beat;
    beat.start();
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] { largestGap = std::max(largestGap, beat.restart()); });
    heart.start(20);
    dialogs.expect([&](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        for (int attempt = 0; attempt < 2; ++attempt) {
            form->nameEdit()->setText(QStringLiteral("anna"));
            form->passwordEdit()->setText(QStringLiteral("geheim"));
            d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
            ASSERT_TRUE(WaitWhileChecking(d, 60000)) << attempt;
        }
    });
    dialogs.expectMessage();
    dialogs.expectMessage(QStringLiteral("lumara-signon-too-many-rounds"));
    startClient();
    ASSERT_TRUE(waitFor([&] { return dialogs.allUsed(); }, 90000));
    EXPECT_EQ(checks.load(), 1) << "only the challenge within the bound got a proof";
    EXPECT_GE(signOns.load(), 3);
    EXPECT_LT(largestGap, 1000) << "the event loop stalled";
    EXPECT_TRUE(client->currentUser().isEmpty());
}


TEST_F(NeverFreezesTest, ARestartedEngineAsksForTheUserAgainAndShowsOnlyTheNewRights) {
    startEngine(true);
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    dialogs.expect(SignOnAs(QStringLiteral("bert"), QString::fromLatin1(Home::kBertPassword)));
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(client->currentUser(), QStringLiteral("bert"));

    // the engine comes back with bert cut to one view without inputs
    killEngine();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); }));
    EXPECT_TRUE(client->listedTexts().isEmpty());
    dialogs.expect(SignOnAs(QStringLiteral("bert"), QString::fromLatin1(Home::kBertPassword),
                            QStringLiteral("lumara-signon-after-restart")));
    startEngineWithUsers({"anna;" + testproject::StoredPassword(Home::kAnnaPassword) + ";Wohnen:1",
                          "bert;" + testproject::StoredPassword(Home::kBertPassword) + ";Keller:0"});
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    ASSERT_TRUE(dialogs.allUsed()) << "the client did not ask again";
    EXPECT_EQ(client->listedTexts(), QStringList{QStringLiteral("Keller")});
    ASSERT_EQ(client->views().size(), 1u);
    EXPECT_FALSE(client->views()[0].InputOK);
    EXPECT_EQ(client->currentUser(), QStringLiteral("bert"));
    Shoot(*client, QStringLiteral("lumara-main-after-restart"));

    // and once more without bert: told so, nothing shown
    killEngine();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); }));
    dialogs.expectMessage(QStringLiteral("lumara-user-removed"));
    startEngineWithUsers({"anna;" + testproject::StoredPassword(Home::kAnnaPassword) + ";Wohnen:1"});
    ASSERT_TRUE(waitFor([&] { return dialogs.allUsed(); }, 30000));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_EQ(dialogs.messages.last(),
              QStringLiteral("Der Benutzer bert ist im Projekt der Zentrale nicht mehr eingetragen. Bitte melden "
                             "Sie sich mit einem anderen Benutzer an."));
    EXPECT_TRUE(client->listedTexts().isEmpty());
    EXPECT_TRUE(client->views().empty());
    EXPECT_FALSE(client->signedOn());
    EXPECT_FALSE(client->waitingForNewEngine()); // it does not sign on again by itself
    EXPECT_TRUE(client->currentUser().isEmpty());
    // the slot went back
    EXPECT_TRUE(waitFor([&] { return commandText(1300, "0;127.0.0.1") == "3"; }, 5000));
    Shoot(*client, QStringLiteral("lumara-main-user-removed"));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
