// A user check the engine did not check ("*R": its challenge was gone, or the
// slot it told went to another client) is no wrong password: the client signs
// on again at once and proves with a fresh challenge, the person not asked.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/CheckSignonF.h"
#include "testsupport/RpcTestSupport.h"

#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <string>

namespace lumara {

namespace ClientE2e {
namespace {

class ProofNotCheckedTest : public ClientE2eTest {};

TEST_F(ProofNotCheckedTest, TheClientSignsOnAgainWithoutCountingAWrongPassword) {
    std::atomic<int> signOns{0}, checks{0};
    StandInEngine standIn([&](int code) {
        std::string answer = "1";
        if (code == 1001) {
            ++signOns;
            answer = StandInUserSignOn();
        } else if (code == 1003) {
            answer = checks++ < 2 ? "*R" : "Wohnen:1"; // two unchecked, then in
        } else if (code == 1000) {
            answer = "(1);[Wohnen;0;0;100;100;;0];";
        }
        return answer;
    });
    ASSERT_TRUE(useStandIn(standIn));
    dialogs.expect(TypeAnnaAndWait); // OK once
    startClient();
    ASSERT_TRUE(
        waitFor([&] { return dialogs.allUsed() && client->currentUser() == QStringLiteral("anna"); }, 60000));
    EXPECT_EQ(checks.load(), 3);
    EXPECT_GE(signOns.load(), 4) << "the user table, then one challenge for each proof";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

// The engine tells how long it holds the name's proofs back ("*R:seconds", to
// the library that asks with "W"): a wait of a second or two is waited out
// and the proof sent again; a longer one is said to the person ("Anmeldung in
// 4 s wieder möglich."), and a try before it is over is answered without
// asking the engine; once it is over her try is checked.
TEST_F(ProofNotCheckedTest, TheEnginesWaitIsWaitedOutOrSaid) {
    struct Case {
        const char* answer;
        QStringList messages;
    };
    const QString said = QStringLiteral("Anmeldung in 4 s wieder möglich.");
    const Case cases[] = {{"*R:1", {}}, {"*R:4", {said, said}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::atomic<int> checks{0};
        StandInEngine standIn([&](int code) {
            if (code == 1001) return StandInUserSignOn();
            if (code == 1003) return std::string(checks++ == 0 ? c.answer : "Wohnen:1");
            if (code == 1000) return std::string("(1);[Wohnen;0;0;100;100;;0];");
            return std::string("1");
        });
        ASSERT_TRUE(useStandIn(standIn));
        const bool said = !c.messages.isEmpty();
        dialogs.expect([said, &checks](QDialog& d) {
            TypeAnnaAndWait(d);
            if (!said) return;
            TypeAnnaAndWait(d); // at once: answered without the engine
            EXPECT_EQ(checks.load(), 1);
            WaitUntil([] { return false; }, 4100); // the wait told
            TypeAnnaAndWait(d);
        });
        for (int m = 0; m < c.messages.size(); ++m)
            dialogs.expectMessage(m == 0 ? QStringLiteral("lumara-signon-wait") : QString());
        startClient();
        ASSERT_TRUE(waitFor(
            [&] { return dialogs.allUsed() && client->currentUser() == QStringLiteral("anna"); }, 60000));
        EXPECT_EQ(checks.load(), 2);
        EXPECT_EQ(dialogs.messages, c.messages);
        closeClient();
        dialogs.messages.clear();
    }
}

} // namespace
} // namespace ClientE2e
} // namespace lumara
