// A user's password at any pace, a slot lost to another caller, and a sign-on the
// engine refuses for the client's own address.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "client/LumaraShowF.h"
#include "client/model/EngineReplies.h"
#include "controls/BarGauge.h"

#include <QLineEdit>
#include <QPushButton>

#include "testsupport/RpcTestSupport.h"

#include <atomic>
#include <cstdlib>

namespace lumara {

namespace ClientE2e {
namespace {

using Home = testproject::ClientHome;

// The slot number of a sign-on reply.
int SlotOf(const std::string& reply) {
    return std::atoi(reply.substr(0, reply.find(';')).c_str());
}

// The engine's challenge lasts two minutes, a constant without a test setting. What
// a person who types later meets is a challenge the engine no longer takes; the
// test gives the engine a new challenge for the client's address and port while
// the dialog is open (a sign-on from there, as the client itself would renew its
// slot), so any challenge the client got before the person typed is refused as a
// lapsed one is. The client holds no slot while the person types and fetches its
// challenge after OK: the password is taken at the first try, whatever the wait.
TEST_F(ClientE2eTest, APasswordTypedLongAfterTheDialogOpenedIsTakenAtTheFirstTry) {
    startEngine(true);
    Timings().personsPaceMs = ClientTimings().personsPaceMs; // as in the running program
    int firstSlot = -1;
    dialogs.expect([&](QDialog& d) {
        auto* form = qobject_cast<TCheckSignonF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        // the sign-on that brought the user table gave its slot back at once
        const std::string log = sysLog();
        const std::size_t signOn = log.find("Signon Visu127.0.0.1 -> ");
        ASSERT_NE(signOn, std::string::npos) << log;
        firstSlot = std::atoi(log.c_str() + signOn + 24) - 1;
        EXPECT_TRUE(
            waitFor([&] { return commandText(1300, std::to_string(firstSlot) + ";127.0.0.1") == "3"; }));
        EXPECT_LT(client->clientSlot(), 0);
        // meanwhile the challenge of that sign-on lapses
        const std::string renewed = commandText(1001, "127.0.0.1;" + std::to_string(ownPort));
        ASSERT_NE(renewed.find("@CHL:"), std::string::npos) << renewed;
        form->nameEdit()->setText(QStringLiteral("anna"));
        form->passwordEdit()->setText(QString::fromLatin1(Home::kAnnaPassword));
        d.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
        ASSERT_TRUE(WaitWhileChecking(d));
        EXPECT_EQ(form->errorTries(), 0);
    });
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << statuses.join(u'|').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(client->currentUser(), QStringLiteral("anna"));
    ASSERT_TRUE(waitFor([&] { return client->listedTexts().size() == 2; }));
    EXPECT_EQ(client->listedTexts(), (QStringList{QStringLiteral("Wohnen"), QStringLiteral("Keller")}));
    EXPECT_EQ(sysLog().find("Wrong user proof"), std::string::npos) << sysLog();
    EXPECT_EQ(commandText(1300, std::to_string(client->clientSlot()) + ";127.0.0.1"), "1");
}

// Another caller gets the client's slot (here: it is signed off, and another
// program's sign-on for another address takes the number). The alive check answers
// that the slot is not the client's, and the client signs on again at once, with
// and without users; the signed-on user is proved with the key kept in memory,
// without asking; the open view comes back and shows the values pushed from then on.
TEST_F(ClientE2eTest, ASlotGivenToAnotherCallerIsSignedOnAgainAtOnce) {
    for (const bool withUsers : {false, true}) {
        SCOPED_TRACE(withUsers ? "with users" : "without users");
        startEngine(withUsers);
        setting(QStringLiteral("CONNECT"), QStringLiteral("ALIVECHECK"), 1);
        if (withUsers) {
            dialogs.expect(SignOnAs(QStringLiteral("anna"), QString::fromLatin1(Home::kAnnaPassword)));
        }
        startClient();
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
        ASSERT_TRUE(waitFor([&] { return !client->listedTexts().isEmpty(); }));
        client->openView(0);
        ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
        const int slot = client->clientSlot();
        ASSERT_GE(slot, 0);
        statuses.clear();

        ASSERT_EQ(commandText(1002, std::to_string(slot)), "1");
        // other callers sign on until one of them holds the client's number (the
        // engine hands out the lowest free slot first)
        std::string other;
        for (int tries = 0; tries < 8 && (other.empty() || SlotOf(other) != slot); ++tries)
            other = commandText(1001, "127.0.0.2;" + std::to_string(EngineTest::FreePort()));
        ASSERT_EQ(SlotOf(other), slot) << other;
        ASSERT_TRUE(waitFor(
            [&] { return statuses.contains(QStringLiteral("Verbindung zu Zentrale wird aufgebaut")); }));
        ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden"))) << statuses.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_FALSE(statuses.contains(QStringLiteral("Keine Verbindung")))
            << statuses.join(u'|').toStdString();
        EXPECT_NE(client->clientSlot(), slot);
        EXPECT_EQ(commandText(1300, std::to_string(client->clientSlot()) + ";127.0.0.1"), "1");
        if (withUsers) {
            EXPECT_EQ(client->currentUser(), QStringLiteral("anna"));
        }
        ASSERT_TRUE(waitFor([&] { return client->viewWindow(0) && client->viewWindow(0)->isVisible(); }));
        // the engine pushes to the new slot
        EXPECT_EQ(setValue(Home::kTemperatur, "23"), 1);
        ASSERT_TRUE(waitFor([&] {
            TLumaraShowF* wohnen = client->viewWindow(0);
            auto* gauge = wohnen ? wohnen->findChild<BarGauge*>(QStringLiteral("Obj_Temperatur")) : nullptr;
            return gauge && gauge->valueText().trimmed() == u"23";
        })) << "no push reached the client: "
            << [&] {
                   TLumaraShowF* w = client->viewWindow(0);
                   auto* g = w ? w->findChild<BarGauge*>(QStringLiteral("Obj_Temperatur")) : nullptr;
                   return g ? g->valueText().toStdString() : std::string(w ? "no gauge" : "no window");
               }();
        EXPECT_EQ(sysLog().find("Wrong user proof"), std::string::npos) << sysLog();
        closeClient();
        engine->stop();
    }
}

// A stand-in engine refuses the sign-on with "*A": the client's own-address
// setting is not the address the engine sees. The client says so, naming both.
TEST_F(ClientE2eTest, ASignOnRefusedForTheOwnAddressNamesBothAddresses) {
    std::atomic<int> signOns{0};
    StandInEngine standIn([&](int code) {
        if (code == 1001) ++signOns;
        return std::string(code == 1001 ? "*A" : "1");
    });
    ASSERT_TRUE(useStandIn(standIn));
    ownAddress = QStringLiteral("127.0.0.2"); // the engine sees 127.0.0.1
    dialogs.expectMessage(QStringLiteral("lumara-signon-own-address-refused"));
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Keine Verbindung")));
    ASSERT_TRUE(waitFor([&] { return dialogs.allUsed(); }));
    EXPECT_EQ(dialogs.messages,
              QStringList{OwnAddressRefusedText(QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"))});
    EXPECT_TRUE(dialogs.messages.value(0).contains(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(dialogs.messages.value(0).contains(QStringLiteral("(127.0.0.1)")));
    EXPECT_EQ(signOns.load(), 1);
    EXPECT_FALSE(client->signedOn());
    Shoot(*client, QStringLiteral("lumara-main-own-address-refused"));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
