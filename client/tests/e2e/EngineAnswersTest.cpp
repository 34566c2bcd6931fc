// What the client does with the engine's answers and pushes: a busy queue keeps an
// input for a later tick, a change item with an index that is no number is
// skipped, and "PL=" plays only an existing .WAV file.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/LumaraShowF.h"
#include "client/ViewHooks.h"
#include "controls/InputDialog.h"
#include "controls/ObjectStatePanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>

#include <atomic>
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
    QStringList said;
};

TEST_F(EngineAnswersTest, ABusyQueueKeepsTheInputForALaterTick) {
    startEngine(false);
    BusyEngineProxy proxy(port, 3);
    ASSERT_TRUE(proxy.listening());
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), QStringLiteral("127.0.0.1"));
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
    client = std::make_unique<TLumaraMainF>(QString::fromUtf8(HA_BIN_DIR),
                                            QStringLiteral("127.0.0.1:%1").arg(proxy.port));
    client->show();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !client->views().empty(); }));
    client->openView(0);
    TLumaraShowF* wohnen = nullptr;
    ASSERT_TRUE(waitFor([&] { return (wohnen = client->viewWindow(0)) && wohnen->isVisible(); }));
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
