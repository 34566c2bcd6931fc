// The client starts, signs on, lists the views and finds its way back to an engine.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "testsupport/RpcTestSupport.h"
#include "testsupport/qt/WindowChild.h"

#include <algorithm>

namespace lumara {

namespace ClientE2e {
namespace {

// Drives a client against an engine, or first against none, and checks the outcome from both
// sides: the client's list, status texts and dialogs, and the engine's replies and log. A test
// writes its settings before it starts the client and queues the dialogs it expects before the
// step that opens them. It then waits for a status or a list, as the client works on while the
// test runs. What the client stores is read after it is closed. This list is the full one with the
// all-objects view last, so mid(0, 3) is the list without that view.
const QStringList kAllViews = {QStringLiteral("Wohnen"), QStringLiteral("Keller"), QStringLiteral("Liste"),
                               QStringLiteral("Alle Objekte")};

TEST_F(ClientE2eTest, SignsOnAndListsTheViews) {
    startEngine(false);
    setting(QStringLiteral("STARTVAL"), QStringLiteral("ALLOBJVIEW"), 1);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << client->statusText().toStdString();
    // The list is waited for on its own: the status alone does not tell that the views have
    // arrived.
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 4; }));
    EXPECT_EQ(client->listedTexts(), kAllViews);
    EXPECT_TRUE(Shoot(*client, QStringLiteral("lumara-main-views")));
    EXPECT_TRUE(QFile::exists(ShotFolder() + QStringLiteral("/lumara-main-views.png")));
    // Kept in a variable, because the number is asked about again after the client has closed.
    const int slot = client->clientSlot();
    ASSERT_GE(slot, 0);
    // The log counts slots from 1, the client from 0: a client with slot 0 shows up as "-> 1".
    EXPECT_NE(sysLog().find("Signon Visu127.0.0.1 -> " + std::to_string(slot + 1)), std::string::npos)
        << sysLog();
    // the engine knows the client under its callback address
    EXPECT_EQ(commandText(1300, std::to_string(slot) + ";127.0.0.1"), "1");
    // pushes come only from the engine's address
    const int refused = refusedPushes();
    // The push call succeeds even when the client refuses the push; only the counter tells the two
    // apart, so it is read after each one.
    EXPECT_TRUE(pushFrom("127.0.0.3", 0));
    EXPECT_EQ(refusedPushes(), refused + 1);
    // The same push from the right address leaves the counter where it was.
    EXPECT_TRUE(pushFrom("127.0.0.1", 0));
    EXPECT_EQ(refusedPushes(), refused + 1);
    // and carry the token the client gave at its sign-on: another program on this
    // machine that pushes without it is refused and counted, whatever it asks for
    EXPECT_EQ(callbackPath().size(), 33u);
    // This one comes from the accepted address, so the address check alone would let it pass. With
    // the earlier refusal the counter stands at two above its start.
    EXPECT_TRUE(pushFrom("127.0.0.1", -1, "ISW=/bin/sh,-c,touch forged", false));
    EXPECT_EQ(refusedPushes(), refused + 2);
    // another program sets a value: the engine takes it
    EXPECT_EQ(setValue(testproject::ClientHome::kLicht, "an"), 1);
    // The value is set as the text "an" and read back as "1".
    EXPECT_TRUE(waitFor([&] { return value(testproject::ClientHome::kLicht) == "1"; }));

    // Both messages are announced before their menu action is triggered, and the count is checked
    // right after without waiting: each trigger has to return with its message already recorded.
    dialogs.expectMessage(QStringLiteral("lumara-programminfo"));
    client->action(QStringLiteral("PgmInfoMp"))->trigger();
    dialogs.expectMessage(QStringLiteral("lumara-update-missing"));
    client->action(QStringLiteral("UpdateMp"))->trigger();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("Name des aktuellen Programms: Testhaus vom 01.02.2020."));
    EXPECT_TRUE(dialogs.messages[1].startsWith(
        QStringLiteral("Das Aktualisierungsprogramm QuintorUniUpdate wurde im Programmordner ")))
        << dialogs.messages[1].toStdString();

    // closing signs off and stores the settings
    closeClient();
    // Command 1300 answered "1" for this slot and address while the client was signed on; "3"
    // shows that closing gave the slot back.
    EXPECT_EQ(commandText(1300, std::to_string(slot) + ";127.0.0.1"), "3");
    // signed off, nobody may push any more
    EXPECT_FALSE(pushFrom("127.0.0.1", 0)); // the callback server has stopped
}

TEST_F(ClientE2eTest, WithoutTheAllObjectsOptionOnlyTheProjectsViews) {
    startEngine(false);
    startClient();
    // Without ALLOBJVIEW the fourth entry is missing, and the three project views keep their
    // order.
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    EXPECT_EQ(client->listedTexts(), kAllViews.mid(0, 3));
}

// The user types into the sign-on dialog and clicks OK.
Dialogs::Step SignOnStep(QStringList tries, const QString& shot = {}) {
    // The step runs later, when the dialog opens, so it holds copies of the tries and the picture
    // name. An ASSERT in it leaves only this step, not the test that queued it.
    return [tries, shot](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        for (const QString& attempt : tries) {
            // An accepted try, or one too many wrong ones, closes the dialog; the tries left over
            // are then dropped.
            if (!d.isVisible()) break;
            // A try is "name:password", split at the first colon: "anna:falsch" gives "anna" and
            // "falsch". The password part takes everything after that colon, so it may hold colons
            // itself.
            form->nameEdit()->setText(attempt.section(u':', 0, 0));
            form->passwordEdit()->setText(attempt.section(u':', 1));
            if (!shot.isEmpty()) Shoot(d, shot);
            d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
            // The answer to one try must be in before the next is typed, or the fields would
            // change during the check.
            ASSERT_TRUE(WaitWhileChecking(d));
        }
    };
}

TEST_F(ClientE2eTest, AUserSeesOnlyTheViewsOfItsRights) {
    startEngine(true);
    // Two tries but one message: "falsch" is refused and leaves the dialog open, "geheim" is
    // accepted in the same dialog.
    dialogs.expect(SignOnStep({QStringLiteral("anna:falsch"), QStringLiteral("anna:geheim")},
                              QStringLiteral("lumara-signon")));
    dialogs.expectMessage(QStringLiteral("lumara-signon-wrong"));
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 2; }));
    EXPECT_EQ(client->listedTexts(), (QStringList{QStringLiteral("Wohnen"), QStringLiteral("Keller")}));
    EXPECT_EQ(client->currentUser(), QStringLiteral("anna"));
    ASSERT_EQ(client->views().size(), 2u);
    // Being listed and taking input are separate rights: this user sees both views but may operate
    // only the first.
    EXPECT_TRUE(client->views()[0].InputOK);
    EXPECT_FALSE(client->views()[1].InputOK);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Benutzer oder Kennwort falsch")});
    Shoot(*client, QStringLiteral("lumara-main-user"));
    // Closing first makes the search cover the settings written at exit too.
    closeClient();
    // no file the client wrote holds a password
    const QStringList files = clientFiles();
    // Without this check an empty file list would let the loop below pass with nothing searched.
    EXPECT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("geheim")) << path.toStdString();
        EXPECT_FALSE(bytes.contains("falsch")) << path.toStdString();
    }
}

TEST_F(ClientE2eTest, TheThirdWrongPasswordClosesTheDialogWithoutAUser) {
    startEngine(true);
    // Each try fails in its own way: a wrong password, the right one with a capital letter, and
    // the right one under another name. Three failures need the three messages queued below.
    dialogs.expect(
        SignOnStep({QStringLiteral("anna:a"), QStringLiteral("anna:Geheim"), QStringLiteral("bert:geheim")}));
    dialogs.expectMessage();
    dialogs.expectMessage();
    dialogs.expectMessage();
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(client->currentUser().isEmpty());
    EXPECT_FALSE(client->signedOn());
    EXPECT_TRUE(client->listedTexts().isEmpty());
    EXPECT_TRUE(client->isVisible()); // at the first start the window stays
}

// Nobody at the address: the status bar names the address and port it could not
// reach; once an engine answers there, only the address.
TEST_F(ClientE2eTest, AnEngineNotThereIsNamedWithItsAddressAndPort) {
    // The client starts before any engine; the engine started later listens on the same port, so
    // the same address first fails and then answers.
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    auto* peer = client->findChild<QLabel*>(QStringLiteral("EnginePanel"));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->text(), QStringLiteral("Zentrale 127.0.0.1:%1 nicht erreichbar").arg(port));
    Shoot(*client, QStringLiteral("lumara-main-unreachable"));
    startEngine(false);
    // The new attempt is made by hand here; this test does not switch on the alive check.
    client->action(QStringLiteral("ConnectBt"))->trigger();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    EXPECT_EQ(peer->text(), QStringLiteral("Zentrale 127.0.0.1:%1").arg(port));
}

TEST_F(ClientE2eTest, FindsANewEngineAfterTheOldOneWasKilled) {
    startEngine(false);
    // Has to be set before the client starts; with it the client notices by itself that the engine
    // is gone.
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    killEngine();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_TRUE(client->waitingForNewEngine());
    EXPECT_TRUE(client->listedTexts().isEmpty());
    Shoot(*client, QStringLiteral("lumara-main-lost"));
    // Cleared so that the whole sequence after the loss can be compared: the reconnection may add
    // just the two texts below, with no second "Keine Verbindung" between them.
    statuses.clear();
    startEngine(false);
    // The longer limit leaves room for the client's own timer, which makes the next try; nothing
    // here triggers it.
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000)) << statuses.join(u'|').toStdString();
    EXPECT_EQ(statuses,
              (QStringList{QStringLiteral("Anfrage aktiv - bitte warten"), QStringLiteral("Verbunden")}));
    EXPECT_EQ(client->listedTexts(), kAllViews.mid(0, 3));
    EXPECT_TRUE(client->signedOn());
}

// A computer that slept: the alive timer finds the gap, signs off and on again and
// lists the views anew (also with the alive check switched off).
TEST_F(ClientE2eTest, AGapInTheAliveTimerSignsOnAgain) {
    startEngine(false);
    // With ticks 400 ms apart and a gap limit of 100 ms, an ordinary tick already looks like a
    // sleep.
    Timings().gapMs = 100;
    Timings().aliveTimerMs = 400;
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    // The first sign-on has left its "Verbunden" in the list, so a second one can only be told by
    // a higher count.
    const std::size_t signOns = std::count(statuses.begin(), statuses.end(), QStringLiteral("Verbunden"));
    ASSERT_TRUE(
        waitFor([&] { return statuses.contains(QStringLiteral("Verbindung zu Zentrale wird aufgebaut")); }));
    ASSERT_TRUE(waitFor([&] {
        return static_cast<std::size_t>(
                   std::count(statuses.begin(), statuses.end(), QStringLiteral("Verbunden"))) > signOns;
    }));
    // Back to two minutes, far above the 400 ms between ticks; otherwise further ticks would count
    // as gaps and the client would keep signing on again.
    Timings().gapMs = 120000;
    // A tick just before the limit was raised may have begun another round, so the connection is
    // waited for once more.
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    EXPECT_TRUE(client->signedOn());
    EXPECT_EQ(client->listedTexts(), kAllViews.mid(0, 3));
    EXPECT_NE(sysLog().find("Signoff Visu"), std::string::npos);
}

// Callback servers of other programs that signed on: they answer the engine's pushes.
struct Listeners {
    // Members are destroyed in reverse order: the threads go first, then the methods, then the
    // servers both refer to. The pointers keep each server at its address while the vectors grow.
    std::vector<std::unique_ptr<XmlRpc::XmlRpcServer>> servers;
    std::vector<std::unique_ptr<RpcTest::FunctionMethod>> methods;
    std::vector<std::unique_ptr<RpcTest::ServerThread>> threads;
    // Starts one more server and returns the port it listens on, or -1 if its thread did not
    // start.
    int add() {
        servers.push_back(std::make_unique<XmlRpc::XmlRpcServer>());
        // Both calls are answered with 1, so the engine finds a working listener behind each slot.
        for (const char* name : {"setvisuval", "objevent"})
            methods.push_back(std::make_unique<RpcTest::FunctionMethod>(
                name, servers.back().get(), [](XmlRpcValue&, XmlRpcValue& r) { r = XmlRpcValue(1); }));
        threads.push_back(std::make_unique<RpcTest::ServerThread>(*servers.back()));
        return threads.back()->start() ? threads.back()->port() : -1;
    }
};

TEST_F(ClientE2eTest, ASeventhSlotIsGivenBackAndSaidOnce) {
    startEngine(false);
    Listeners others;
    // Slots are handed out from 0 upwards, so the loop fills 0 to 6 and the client's own sign-on
    // gets 7, the one it has to give back.
    for (int i = 0; i < 7; ++i) {
        const int listening = others.add();
        ASSERT_GT(listening, 0);
        const std::string reply = commandText(1001, "127.0.0.1;" + std::to_string(listening));
        ASSERT_EQ(reply.substr(0, reply.find(';')), std::to_string(i)) << reply;
    }
    dialogs.expectMessage(QStringLiteral("lumara-too-many"));
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral(
                  "Es sind zuviele Visualisierungs-Geräte aktiv, eine neue Visualisierung kann "
                  "nicht geöffnet werden.")});
    EXPECT_FALSE(client->signedOn());
    // slot 7 was signed off again
    EXPECT_EQ(commandText(1300, "7;127.0.0.1"), "3");
}

// Waiting for a new engine, the client tries every tick: a seventh slot is given
// back each time, but said only once; a slot freed by another program is taken.
TEST_F(ClientE2eTest, WhileWaitingASeventhSlotIsSaidOnlyOnce) {
    startEngine(false);
    setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    killEngine();
    ASSERT_TRUE(waitFor([&] { return client->waitingForNewEngine(); }));
    // the other programs sign on before the client's next try
    auto* tick = client->findChild<QTimer*>(QStringLiteral("UpdateVisuTimer"));
    ASSERT_NE(tick, nullptr);
    // Stopping a timer that is not running yet would do nothing, and the client could start it
    // afterwards; so the test waits until it is active.
    ASSERT_TRUE(waitFor([&] { return tick->isActive(); }));
    // With the timer halted the client cannot take a slot from the new engine before the seven
    // others hold theirs.
    tick->stop();
    startEngine(false);
    Listeners others;
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(commandText(1001, "127.0.0.1;" + std::to_string(others.add())).substr(0, 1),
                  std::to_string(i));
    // One message is queued for all the tries that follow.
    dialogs.expectMessage();
    tick->start();
    // Slot 7 is logged as "-> 8", so each such entry in the log is one more try of the client. The
    // search goes on one character behind the last hit.
    auto clientTries = [&] {
        std::size_t count = 0;
        const std::string log = sysLog();
        for (std::size_t at = log.find("-> 8"); at != std::string::npos; at = log.find("-> 8", at + 1))
            ++count;
        return count;
    };
    // Three tries are needed to show that the later ones stay silent; after the first alone the
    // message count would prove nothing.
    ASSERT_TRUE(waitFor([&] { return clientTries() >= 3; }));
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(client->waitingForNewEngine());
    // Signs off the program in slot 0. The client's next try then gets 0, the lowest free number,
    // and keeps it.
    EXPECT_EQ(commandText(1002, "0"), "1");
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"), 30000));
    EXPECT_EQ(client->clientSlot(), 0);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(ClientE2eTest, ASavedConnectionIsChosenFromTheList) {
    startEngine(false);
    setting(QStringLiteral("STARTVAL"), QStringLiteral("CONLIST"), 1);
    QDir().mkpath(clientFilesFolder());
    QFile list(clientFilesFolder() + QStringLiteral("/Lumara.CON"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The last entry has an address part but no name: it is not listed, and it is gone from the
    // file once the client has closed.
    list.write(QStringLiteral("@Connections\r\nHaus;127.0.0.1:%1\r\n;ohne Namen\r\n").arg(port).toLatin1());
    list.close();
    startClient(false);
    ASSERT_TRUE(waitFor([&] { return client->listedTexts() == QStringList{QStringLiteral("Haus")}; }));
    // One button serves both lists: it connects while connections are shown and opens views once
    // signed on, which its text tells.
    auto* action = client->findChild<QPushButton*>(QStringLiteral("ActionBt"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("&Verbinden"));
    EXPECT_FALSE(client->signedOn());
    Shoot(*client, QStringLiteral("lumara-main-connections"));
    ClickChild(*client, "ActionBt"); // nothing chosen: nothing happens
    EXPECT_FALSE(client->signedOn());
    // Row 0 is "Haus", the only entry; the click now has a connection to use.
    client->findChild<QListWidget*>(QStringLiteral("ViewBox"))->setCurrentRow(0);
    action->click();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    ASSERT_TRUE(waitFor([&] { return client->listedTexts() == kAllViews.mid(0, 3); }));
    EXPECT_EQ(action->text(), QStringLiteral("&Anzeigen"));
    EXPECT_EQ(client->findChild<QLabel*>(QStringLiteral("CurConLb"))->text(), QStringLiteral("Haus"));
    closeClient();
    // Read after closing: the name and port of the connection chosen from the list have become the
    // stored ones.
    auto connect = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\CONNECT"));
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->readText(QStringLiteral("LASTCON")), QStringLiteral("Haus"));
    EXPECT_EQ(connect->readInteger(QStringLiteral("IPPORTC"), 0), port);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QStringLiteral("@Connections\r\nHaus;127.0.0.1:%1\r\n").arg(port).toLatin1());
}

TEST_F(ClientE2eTest, AnEmptyStoreGivesTheDefaultsAndExitStoresThem) {
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 3; }));
    closeClient();
    QFile ini(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Zelvaro/Lumara.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("REL=2.76 / 201118")) << text.constData();
    EXPECT_TRUE(text.contains("[CONNECT]")) << text.constData();
    EXPECT_TRUE(text.contains("ALIVECHECK=")) << text.constData();
    EXPECT_TRUE(text.contains("AUTOWIDTH=640")) << text.constData();
    EXPECT_TRUE(text.contains("IPPORTC=2110")) << text.constData(); // the start argument is not stored
}

TEST_F(ClientE2eTest, ViewPlacesRoundTrip) {
    startEngine(false);
    setting(QStringLiteral("STARTVAL"), QStringLiteral("ALLOBJVIEW"), 1);
    const QString folder =
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Zelvaro/Lumara");
    QDir().mkpath(folder);
    QFile places(folder + QStringLiteral("/Views.VID"));
    ASSERT_TRUE(places.open(QIODevice::WriteOnly));
    // A line holds name, top, left, width and height. "*ALL1;5;6;700;500" thus comes back as left
    // 6, top 5, and the 1 of the second line is the top of "Wohnen".
    places.write("@Views\r\n*ALL1;5;6;700;500\r\nWohnen;1;2;3;4\r\n");
    places.close();
    startClient();
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 4; }));
    // The all-objects view is the last of the four, stored under "*ALL1" and not under its title.
    const TViewInfo all = client->views().back();
    EXPECT_EQ(QRect(all.Left, all.Top, all.Width, all.Height), QRect(6, 5, 700, 500));
    EXPECT_EQ(client->views().front().Top, 1);
    // Index 3 is the all-objects view; it is the only one opened and is still open when the client
    // closes.
    client->openView(3);
    ASSERT_TRUE(waitFor([&] { return client->viewWindow(3) && client->viewWindow(3)->isVisible(); }));
    closeClient();
    ASSERT_TRUE(places.open(QIODevice::ReadOnly));
    // The opened view keeps its place unchanged through load and save, while the line of "Wohnen",
    // not opened in this run, is no longer there.
    EXPECT_EQ(places.readAll(), QByteArray("@Views\r\n*ALL1;5;6;700;500\r\n"));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
