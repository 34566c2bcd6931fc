// What the client does with the engine's answers and pushes: a busy queue keeps an
// input for a later tick (painted once, not at every tick), a pushed value paints
// its control alone, a change item with an index that is no number is skipped, and
// "PL=" plays only an existing .WAV file.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "controls/BarGauge.h"
#include "controls/DimmerPanel.h"
#include "controls/InputDialog.h"
#include "controls/ObjectStatePanel.h"
#include "testsupport/PaintCounter.h"
#include "testsupport/qt/DimmerPanelTestAccess.h"

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <map>
#include <poll.h>
#include <thread>

namespace lumara {

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

// Reads one HTTP request or reply (headers and Content-Length body); empty on
// failure or when stop is set.
std::string ReadMessage(int fd, const std::atomic<bool>& stop) {
    std::string data;
    char chunk[4096];
    while (!stop) {
        const std::size_t end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::size_t length = 0;
            std::string head = data.substr(0, end);
            for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t at = head.find("content-length:");
            if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
            if (data.size() >= end + 4 + length) return data.substr(0, end + 4 + length);
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return {};
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return {};
}

bool SendAll(int fd, const std::string& data) {
    return ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

// Stands between the client and the engine on a free loopback port: answers the
// first busyAnswers "setobjvalidx" calls as the engine does when its queue is
// busy ([-1]) and passes every other call on, one call per connection.
class BusyEngineProxy {
public:
    BusyEngineProxy(int enginePort, int busyAnswers) : enginePort_(enginePort), busyLeft_(busyAnswers) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        own.sin_port = 0; // the system's choice: no other program can take it between a look and the bind
        socklen_t length = sizeof own;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&own), &length) != 0)
            return;
        port = ntohs(own.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~BusyEngineProxy() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    bool listening() const { return thread_.joinable(); }
    int setCalls() const { return setCalls_; }

    int port = 0;

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            serve(client);
            ::close(client);
        }
    }
    void serve(int client) {
        const std::string request = ReadMessage(client, stop_);
        if (request.empty()) return;
        if (request.find("<methodName>setobjvalidx</methodName>") != std::string::npos) {
            ++setCalls_;
            if (busyLeft_ > 0) {
                --busyLeft_;
                const std::string body = "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>"
                                         "<value><i4>-1</i4></value></data></array></value></param></params>"
                                         "</methodResponse>";
                SendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
                return;
            }
        }
        const int engine = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        peer.sin_port = htons(static_cast<uint16_t>(enginePort_));
        if (::connect(engine, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 && SendAll(engine, request)) {
            const std::string reply = ReadMessage(engine, stop_);
            if (!reply.empty()) SendAll(client, reply);
        }
        ::close(engine);
    }

    int enginePort_;
    int listener_ = -1;
    std::atomic<int> busyLeft_;
    std::atomic<int> setCalls_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Records what the speech output is given.
struct SpeechRecorder : SpeechOutput {
    QStringList* said;
    explicit SpeechRecorder(QStringList* s) : said(s) {}
    void speak(QWidget*, const QString& text) override { *said << text; }
};

class EngineAnswersTest : public ClientE2eTest {
protected:
    void TearDown() override {
        SetSpeechOutput(nullptr);
        ClientE2eTest::TearDown();
    }
    // Marks the end of what was pushed before: waits until the mark is spoken.
    bool pushMark(const QString& mark) {
        said.clear();
        SetSpeechOutput(std::make_unique<SpeechRecorder>(&said));
        return pushFrom("127.0.0.1", -1, "ISA=" + mark.toStdString()) &&
               waitFor([&] { return said.contains(mark); });
    }
    int soundEffects() const { return static_cast<int>(client->findChildren<QSoundEffect*>().size()); }
    // Starts the client with the proxy as its engine and opens "Wohnen".
    TLumaraShowF* openWohnenThrough(const BusyEngineProxy& proxy) {
        setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
        setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
        client = std::make_unique<TLumaraMainF>(QString::fromUtf8(HA_BIN_DIR),
                                                QStringLiteral("127.0.0.1:%1").arg(proxy.port));
        client->show();
        EXPECT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
        if (!waitFor([&] { return !client->views().empty(); })) return nullptr;
        client->openView(0);
        TLumaraShowF* wohnen = nullptr;
        waitFor([&] { return (wohnen = client->viewWindow(0)) && wohnen->isVisible(); });
        return wohnen;
    }
    QStringList said;
};

TEST_F(EngineAnswersTest, ABusyQueueKeepsTheInputForALaterTick) {
    startEngine(false);
    BusyEngineProxy proxy(port, 3);
    ASSERT_TRUE(proxy.listening());
    TLumaraShowF* wohnen = openWohnenThrough(proxy);
    ASSERT_NE(wohnen, nullptr);
    auto* licht = wohnen->findChild<ObjectStatePanel*>(QStringLiteral("Obj_Licht"));
    ASSERT_NE(licht, nullptr);
    dialogs.expect([](QDialog& d) {
        auto* input = qobject_cast<TEingabeF*>(&d);
        ASSERT_NE(input, nullptr);
        input->findChild<QListWidget*>("UsrInpLBox")->setCurrentRow(1);
        input->findChild<QPushButton*>("OKBtn")->click();
    });
    QTest::mouseClick(licht, Qt::LeftButton, {}, QPoint(5, 5));
    // three busy answers, then the fourth try is taken
    EXPECT_TRUE(waitFor([&] { return value(Home::kLicht) == "1"; }, 20000)) << value(Home::kLicht);
    EXPECT_EQ(proxy.setCalls(), 4);
    closeClient(); // while the proxy still answers
}

// The update tick paints the objects changed since the last tick and no other: in
// a view of many controls a pushed value paints its own control alone, and an input
// the engine's busy queue keeps waiting for tick after tick is painted once.
TEST_F(EngineAnswersTest, TheTickPaintsTheChangedControlAloneAndAWaitingInputOnce) {
    testproject::ClientHome home(port, false);
    const int level = home.home.Add("Dimmstufe", 'N', enginefile::ValueType::Int, "0");
    home.home.project.objects[Home::kDimmer].setValues = {Home::kDimmer, level};
    // eighty gauges more below the view's own controls, all in sight
    for (int i = 0; i < 80; ++i) {
        enginefile::Object& o =
            home.home.project.objects[home.home.Add("Zahl" + std::to_string(i), 'N', enginefile::ValueType::Int, "0")];
        o.visible = true;
        o.places = {"Wohnen;A;" + std::to_string(10 + i % 10 * 40) + ";" + std::to_string(110 + i / 10 * 20) + ";36;16"};
        o.visuals = {"A;P"};
    }
    startEngineOn(home.home.project);
    const int busyAnswers = 12;
    BusyEngineProxy proxy(port, busyAnswers);
    ASSERT_TRUE(proxy.listening());
    TLumaraShowF* wohnen = openWohnenThrough(proxy);
    ASSERT_NE(wohnen, nullptr);
    auto* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    auto* dimmer = wohnen->findChild<DimmerPanel*>(QStringLiteral("Obj_Dimmer"));
    const int dimmerAt = FindObjByIdx(client->objects(), Home::kDimmer);
    ASSERT_TRUE(tick && dimmer && dimmerAt >= 0);
    const TPSObj& dimmed = *client->objects()[static_cast<std::size_t>(dimmerAt)];
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); })) << "the tick never rests";

    std::map<QString, std::unique_ptr<PaintCounter>> paints;
    for (QWidget* control : wohnen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^Obj_"))))
        paints[control->objectName()] = std::make_unique<PaintCounter>(*control);
    ASSERT_EQ(paints.size(), 84u);
    const auto paintedBut = [&](const char* changed) {
        QStringList painted;
        for (const auto& [name, counter] : paints)
            if (name != QLatin1String(changed) && counter->paints > 0) painted << name;
        return painted.join(u' ').toStdString();
    };

    EXPECT_EQ(setValue(Home::kTemperatur, "19"), 1);
    ASSERT_TRUE(waitFor([&] { return paints["Obj_Temperatur"]->paints > 0; }));
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); }));
    EXPECT_EQ(paintedBut("Obj_Temperatur"), "");

    for (auto& [name, counter] : paints) counter->paints = 0;
    DimmerReport report;
    report.state = 1;
    report.value = 60;
    report.byUser = true;
    DimmerPanelTestAccess::report(*dimmer, report);
    // each busy answer keeps the value for the next tick; the engine takes the next try
    ASSERT_TRUE(waitFor([&] { return !dimmed.NewValue; }, 20000));
    EXPECT_EQ(proxy.setCalls(), busyAnswers + 1);
    EXPECT_EQ(value(level), "60");
    ASSERT_TRUE(waitFor([&] { return !tick->isActive(); }));
    // once for the input, once more at most for the engine's own push of it
    EXPECT_GE(paints["Obj_Dimmer"]->paints, 1);
    EXPECT_LE(paints["Obj_Dimmer"]->paints, 2);
    EXPECT_EQ(paintedBut("Obj_Dimmer"), "");
    closeClient(); // while the proxy still answers
}

TEST_F(EngineAnswersTest, APushedTextIsOneChangeWhateverSeparatorsItHolds) {
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    client->openView(0);
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && !client->objects().empty(); }));
    const int at = FindObjByIdx(client->objects(), Home::kTemperatur);
    ASSERT_GE(at, 0);
    const TPSObj& temp = *client->objects()[static_cast<std::size_t>(at)];
    const std::string t = std::to_string(Home::kTemperatur);
    // the library keeps a pushed text one change: the separator and the items
    // after it end nothing, so the text is no number and the value stays
    EXPECT_TRUE(pushFrom("127.0.0.1", Home::kTemperatur, "D17"));
    EXPECT_TRUE(pushFrom("127.0.0.1", Home::kTemperatur, "D18\x07x" + t + "=D99\x07" + t + "=D98"));
    ASSERT_TRUE(pushMark(QStringLiteral("eins")));
    EXPECT_EQ(temp.ValDataList.at(0).Value.asDouble, 17.0);
    EXPECT_TRUE(pushFrom("127.0.0.1", Home::kTemperatur, "D19"));
    ASSERT_TRUE(pushMark(QStringLiteral("fertig")));
    EXPECT_EQ(temp.ValDataList.at(0).Value.asDouble, 19.0);
}

TEST_F(EngineAnswersTest, PlayOnlyStartsWithAnExistingWaveFile) {
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    const std::filesystem::path missing = folder.path() / "fehlt.wav";
    const std::filesystem::path text = folder.path() / "klang.txt";
    EngineTest::WriteFile(text, "kein Klang");
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, "IPL=" + missing.string()));
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, "IPL=" + text.string()));
    ASSERT_TRUE(pushMark(QStringLiteral("eins")));
    EXPECT_EQ(soundEffects(), 0);

    // two seconds of silence, 8 kHz, 8 bits, mono
    const std::uint32_t samples = 16000;
    std::string wave = "RIFF";
    auto le32 = [&wave](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wave += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto le16 = [&wave](std::uint16_t v) {
        wave += static_cast<char>(v & 0xff);
        wave += static_cast<char>(v >> 8);
    };
    le32(36 + samples);
    wave += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    wave += "data";
    le32(samples);
    wave += std::string(samples, static_cast<char>(0x80));
    const std::filesystem::path sound = folder.path() / "klang.WAV";
    EngineTest::WriteFile(sound, wave);
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, "IPL=" + sound.string()));
    ASSERT_TRUE(pushMark(QStringLiteral("zwei")));
    const QList<QSoundEffect*> effects = client->findChildren<QSoundEffect*>();
    ASSERT_EQ(effects.size(), 1);
    EXPECT_EQ(effects.front()->source(), QUrl::fromLocalFile(QString::fromStdString(sound.string())));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
