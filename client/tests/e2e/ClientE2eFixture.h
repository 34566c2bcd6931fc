#pragma once
// The client against the real engine: Dravix from the program folder on the client
// home (testsupport/ClientHome.h) on a free 127.0.0.1 port, the client in this
// process (offscreen) with its callback server on a second free port, settings and
// data in temporary XDG folders, German texts, TZ=Europe/Berlin. Dialogs are
// answered by script and recorded; every window reached is written as a picture to
// build/e2e-shots/. A caller plays another program over XML-RPC. Only the engines
// started here are ended.

#include "client/CheckSignonF.h"
#include "client/model/ClientTimings.h"
#include "client/LumaraMainF.h"
#include "common/qt/SettingsStore.h"
#include "comm/Skervil.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "controls/ModalRun.h"
#include "testsupport/ClientHome.h"
#include "testsupport/EngineProcess.h"
#include "testsupport/RawPush.h"
#include "testsupport/RpcTestSupport.h"
#include "testsupport/qt/ScriptedDialogs.h"
#include "testsupport/qt/WaitUntil.h"
#include "testsupport/qt/WritePicture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumara {

namespace ClientE2e {

using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Where the pictures go.
inline QString ShotFolder() { return PictureFolder(QStringLiteral("e2e-shots")); }

// Writes the widget as build/e2e-shots/<name>.png; false when it could not.
inline bool Shoot(QWidget& widget, const QString& name) {
    return WritePicture(widget, QStringLiteral("e2e-shots"), name);
}

// Runs the event loop while a dialog waits for the engine's answer (its property
// "checking", as the sign-on dialog's check); false when it still waits after ms.
inline bool WaitWhileChecking(QDialog& dialog, int ms = 15000) {
    return WaitUntil([&dialog] { return !dialog.property("checking").toBool(); }, ms);
}

// Answers modal dialogs by script (testsupport's ScriptedDialogs: a dialog nobody
// scripted fails the test and is rejected) and records the text of every message
// box; a dialog that still checks with the engine is waited for before its result
// is taken. The tests ask allUsed themselves.
class Dialogs : public ScriptedDialogs {
public:
    Dialogs() {
        afterStep = [](QDialog& d) { WaitWhileChecking(d); };
        unusedFails = false;
    }
    // A message box: its picture is written under shot (when given) and OK is clicked.
    void expectMessage(const QString& shot = {}) {
        expect([shot](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            ASSERT_NE(box, nullptr) << d.windowTitle().toStdString();
            if (!shot.isEmpty()) Shoot(*box, shot);
            box->button(QMessageBox::Ok)->click();
        });
    }
    bool allUsed() const { return pending() == 0; }
};

// The user types into the sign-on dialog and clicks OK (its picture is written under
// shot when given).
inline Dialogs::Step SignOnAs(const QString& name, const QString& password, const QString& shot = {}) {
    return [name, password, shot](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        form->nameEdit()->setText(name);
        form->passwordEdit()->setText(password);
        if (!shot.isEmpty()) Shoot(d, shot);
        d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    };
}

// A stand-in engine's sign-on reply (1001) in a project with the user "anna": slot 0
// and a challenge asking for rounds derivation rounds.
inline std::string StandInUserSignOn(int rounds = 1000) {
    return "0;1;Fremdhaus;01.01.2024;x;4.2-1@USR:1#User=anna;;Wohnen:1#@CHL:" + std::string(64, 'a') +
           "$pbkdf2-sha256$" + std::to_string(rounds) + "$00112233";
}

// The user types "anna" and "geheim" into the sign-on dialog, clicks OK and waits
// (at most a minute) until the engine's check has come back.
inline void TypeAnnaAndWait(QDialog& d) {
    auto* form = qobject_cast<TCheckSignonF*>(&d);
    ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
    form->nameEdit()->setText(QStringLiteral("anna"));
    form->passwordEdit()->setText(QStringLiteral("geheim"));
    d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
    ASSERT_TRUE(WaitWhileChecking(d, 60000));
}

// A stand-in engine on loopback: "comdravix" answers each command code with the
// text answer gives (on the server's thread). Declared after what answer uses.
class StandInEngine {
public:
    explicit StandInEngine(std::function<std::string(int code)> answer)
        : comdravix_("comdravix", &server_, [answer = std::move(answer)](XmlRpcValue& p, XmlRpcValue& result) {
              result = Params({answer(p[0].getInt())});
          }) {}
    bool start() { return thread_.start(); }
    int port() const { return thread_.port(); }

private:
    XmlRpc::XmlRpcServer server_;
    RpcTest::FunctionMethod comdravix_;
    RpcTest::ServerThread thread_{server_};
};

class ClientE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg_.path() + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(xdg_.path() + QStringLiteral("/machine")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg_.path() + QStringLiteral("/data")));
        ClientTimings& t = Timings();
        t = ClientTimings();
        t.serverStartPauseMs = 0;
        t.aliveTimerMs = 200;
        t.aliveCheckAfterMs = 300;
        t.lostPauseMs = 100;
        t.waitingIntervalMs = 300;
        t.waitingListPauseMs = 100;
        t.waitingObjectsFirstPauseMs = 100;
        t.waitingObjectsPauseMs = 100;
        t.callConnectMs = 1000;
        t.callReplyMs = 5000;
        t.personsPaceMs = 100;
    }
    void TearDown() override {
        client.reset();
        EXPECT_TRUE(dialogs.allUsed()) << "a scripted dialog never came";
        if (engine) engine->stop();
    }

    // Starts the stand-in engine and points the client at its port.
    bool useStandIn(StandInEngine& standIn) {
        if (!standIn.start()) return false;
        port = standIn.port();
        return true;
    }
    // Starts Dravix on the client home; waits until clients can sign on.
    void startEngine(bool withUsers) { startEngine(withUsers, {}); }
    // The same with the project's users replaced ("name;stored password;rights").
    void startEngineWithUsers(const std::vector<std::string>& users) { startEngine(true, users); }
    void startEngine(bool withUsers, const std::vector<std::string>& users) {
        withUsers_ = withUsers;
        testproject::ClientHome home(port, withUsers);
        if (!users.empty()) home.home.project.config.users = users;
        startEngineOn(home.home.project);
    }
    // Starts Dravix on the project written as the engine file; waits until clients can sign on.
    void startEngineOn(const enginefile::Project& project) {
        engineFile = folder.path() / engineFileName;
        std::string error;
        ASSERT_TRUE(enginefile::saveEngineFile(engineFile.string(), project, {}, &error)) << error;
        engine = std::make_unique<EngineTest::EngineProcess>();
        ASSERT_TRUE(engine->start(folder.path(), engineFile, port)) << engine->output();
        ASSERT_TRUE(waitFor([&] { return call("comdravix", Params({200})) == Params({1}); }, 10000));
    }
    // Kills the engine at once, as a crash would.
    void killEngine() {
        ::kill(engine->pid(), SIGKILL);
        engine->waitExit(5000);
    }

    // A value of the client's settings, written before the client starts.
    void setting(const QString& key, const QString& name, int value) {
        auto k = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\") + key,
                                   SettingsRoot::CurrentUser, true);
        k->writeInteger(name, value);
        k->flush();
    }
    void setting(const QString& key, const QString& name, const QString& value) {
        auto k = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\") + key,
                                   SettingsRoot::CurrentUser, true);
        k->writeText(name, value);
        k->flush();
    }

    // Starts the client with the engine's address as its argument (none when
    // withArgument is false); its callback on ownPort of ownAddress.
    void startClient(bool withArgument = true) {
        setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRO"), ownAddress);
        setting(QStringLiteral("CONNECT"), QStringLiteral("IPPORTO"), ownPort);
        client = std::make_unique<TLumaraMainF>(QString::fromUtf8(HA_BIN_DIR),
                                                withArgument ? QStringLiteral("127.0.0.1:%1").arg(port)
                                                             : QString());
        client->expectEngineFile(expectedEngineFile);
        QObject::connect(client.get(), &TLumaraMainF::statusChanged, client.get(),
                         [this](const QString& text) { statuses << text; });
        client->show();
    }
    // Closes the client as the user would, which stores its settings.
    // The window signs off first: this waits until it has closed for good.
    void closeClient() {
        client->close();
        EXPECT_TRUE(waitFor([&] { return client->closeFinished(); }, 10000));
        client.reset();
    }

    // Runs the event loop until the condition holds or ms have passed.
    bool waitFor(const std::function<bool()>& condition, int ms = 15000) { return WaitUntil(condition, ms); }
    bool waitForStatus(const QString& text, int ms = 15000) {
        return waitFor([&] { return client && client->statusText() == text; }, ms);
    }

    // The caller playing another program.
    XmlRpcValue call(const std::string& method, const XmlRpcValue& params) {
        return engine->call(method, params);
    }
    std::string commandText(int code, const XmlRpcValue& argument) {
        XmlRpcValue answer = call("comdravix", Params({code, argument}));
        if (answer.type() != XmlRpc::XmlRpcValueType::Array || answer.size() != 1)
            return "<" + answer.writeXml() + ">";
        return answer[0].type() == XmlRpc::XmlRpcValueType::String ? answer[0].getString()
                                                                   : std::to_string(answer[0].getInt());
    }
    // Another program sets an object's value (source 5) and reads a variable.
    int setValue(int object, const std::string& text) {
        XmlRpcValue answer = call("setobjvalidx", Params({5, object, text}));
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                       answer[0].type() == XmlRpc::XmlRpcValueType::Int
                   ? answer[0].getInt()
                   : -100;
    }
    std::string value(int variable) {
        XmlRpcValue answer = call("getvarvali", Params({variable}));
        return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() >= 1 &&
                       answer[0].type() == XmlRpc::XmlRpcValueType::String
                   ? answer[0].getString()
                   : "<" + answer.writeXml() + ">";
    }
    // Execution started (100) or stopped (110) by another program on this machine.
    void startExecution() { ASSERT_EQ(commandText(100, ""), "OK"); }
    void stopExecution() { ASSERT_EQ(commandText(110, ""), "OK"); }

    // A push ("setvisuval") to the client's callback from the given loopback source
    // address, on the path the engine pushes on (the client's sign-on token) unless
    // withToken is false; true when the client's server answered (with a result, a
    // fault or a refusal).
    bool pushFrom(const char* source, int index, const std::string& text = "D1", bool withToken = true) {
        const std::string path = withToken ? callbackPath() : std::string();
        return !testsupport::PushAnswer(source, ownPort, index, text,
                                        "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n",
                                        path.empty() ? "/RPC2" : path)
                    .empty();
    }
    // The path the client's library serves ("/token"; empty before a sign-on).
    std::string callbackPath() {
        SkervilLibrary library;
        char buffer[128] = "";
        return library.load(HA_BIN_DIR) == SkervilLibrary::Status::Loaded &&
                       library.GetCallbackPath(buffer, sizeof buffer) >= 0
                   ? std::string(buffer)
                   : std::string();
    }
    // Callers the client's library refused so far.
    int refusedPushes() {
        SkervilLibrary library;
        return library.load(HA_BIN_DIR) == SkervilLibrary::Status::Loaded
                   ? library.GetLibraryCounter(SKERVIL_COUNTER_REFUSED_CALLS)
                   : -1;
    }

    std::string sysLog() const { return EngineTest::ReadFile(folder.path() / "syslog.txt"); }

    // The folder of the client's files while no bitmap folder is set.
    QString clientFilesFolder() const { return xdg_.path() + QStringLiteral("/data/Zelvaro/Lumara"); }

    // Every file under the temporary XDG folders.
    QStringList clientFiles() const {
        QStringList files;
        QDirIterator it(xdg_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    EngineTest::TempFolder folder;
    int port = EngineTest::FreePort();
    int ownPort = EngineTest::FreePort();
    QString ownAddress = QStringLiteral("127.0.0.1");
    std::filesystem::path engineFile;
    std::string engineFileName = "haus.QVP"; // the engine file startEngine writes, in folder
    QString expectedEngineFile;              // the client's --engine-file (empty: none)
    std::unique_ptr<EngineTest::EngineProcess> engine;
    Dialogs dialogs;
    std::unique_ptr<TLumaraMainF> client;
    QStringList statuses;

private:
    QTemporaryDir xdg_;
    bool withUsers_ = false;
};

} // namespace ClientE2e

} // namespace lumara
