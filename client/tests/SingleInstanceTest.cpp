// A later start hands its engine address and engine file to the running client:
// the request and answer lines read back as sent, and the running instance's
// answer back at the later start (at once, or after a question of its user).

#include "client/SingleInstance.h"
#include "testsupport/qt/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QUuid>

#include <optional>

namespace lumara {

namespace {

// Puts the hand-over between a later start and the running instance through its text form first
// and through live instances second. The first test writes requests and answers as lines and reads
// them back, with no connection involved. The second keeps one instance serving under a name, with
// a handler that picks its answer by the engine file, and lets five further instances probe the
// same name one after another. Order matters there: the handler is set and the first instance has
// reported itself alone before a later one probes.
TEST(SingleInstance, ARequestLineReadsBackAsSent) {
    const SingleInstance::Request requests[] = {
        {},
        {QStringLiteral("localhost:2110"), {}},
        {{}, QStringLiteral("/home/a/Mein Haus/Haus.QVE")},
        {QStringLiteral("127.0.0.1:2111"), QStringLiteral("/tmp/100%\nneu\tB äö.QVE")},
    };
    for (const SingleInstance::Request& sent : requests) {
        const QByteArray line = SingleInstance::requestLine(sent);
        // One line break in total, and that one at the end, shows that the break inside the fourth
        // request's path is not written raw; a reader that takes one line at a time would
        // otherwise get half a request.
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        // The fields start out filled so that the empty request proves something: a reader that
        // skipped empty fields would leave x and y standing.
        SingleInstance::Request read{QStringLiteral("x"), QStringLiteral("y")};
        ASSERT_TRUE(SingleInstance::readRequestLine(line, read)) << line.toStdString();
        EXPECT_EQ(read.address, sent.address);
        EXPECT_EQ(read.engineFile, sent.engineFile);
    }
    SingleInstance::Request read;
    // Rejected are an empty line, too few or too many fields after the first word, and an unknown
    // first word with the right number of fields.
    for (const char* bad : {"", "follow", "follow a", "follow a b c", "bring A B"})
        EXPECT_FALSE(SingleInstance::readRequestLine(bad, read)) << bad;

    // The third reason ends in a space, which a reader that trims the line would lose; the fourth
    // is a refusal without a reason, which must still read as a refusal.
    const SingleInstance::Answer answers[] = {
        {},
        {SingleInstance::kFollows, {}},
        {SingleInstance::kRefused, QStringLiteral("dort läuft „B“ statt „A“\n100% ")},
        {SingleInstance::kRefused, {}},
    };
    for (const SingleInstance::Answer& sent : answers) {
        const QByteArray line = SingleInstance::answerLine(sent);
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        SingleInstance::Answer back{-1, QStringLiteral("x")};
        ASSERT_TRUE(SingleInstance::readAnswerLine(line, back)) << line.toStdString();
        EXPECT_EQ(back.code, sent.code);
        EXPECT_EQ(back.reason, sent.reason);
    }
    SingleInstance::Answer back;
    // A word that merely resembles an answer must not pass: refusedX would be accepted by a
    // comparison of the beginning alone.
    for (const char* bad : {"", "asking", "followed", "refusedX"})
        EXPECT_FALSE(SingleInstance::readAnswerLine(bad, back)) << bad;
}

// The first start serves; later ones hand over and hear what it did: raised,
// followed, or refused with its reason, also when it answers only after asking.
TEST(SingleInstance, ALaterStartHearsWhetherTheRunningOneFollows) {
    // A random name per run keeps the test from meeting a client or a second test run on the same
    // machine.
    const QString name = QStringLiteral("lumara-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    bool alone = false;
    QObject::connect(&first, &SingleInstance::alone, [&] { alone = true; });
    std::vector<SingleInstance::Request> taken;
    SingleInstance::Reply asked; // a question runs: answered later
    first.serveRequests([&](const SingleInstance::Request& r, SingleInstance::Reply reply) {
        taken.push_back(r);
        if (r.engineFile == QStringLiteral("/p/B.QVE")) return reply({SingleInstance::kFollows, {}});
        if (r.engineFile == QStringLiteral("/p/C.QVE"))
            return reply({SingleInstance::kRefused, QStringLiteral("dort läuft „D“ statt „C“")});
        if (r.engineFile == QStringLiteral("/p/E.QVE")) {
            // The reply is kept outside the handler because it is called after the handler has
            // returned; the last case waits long enough for that call to happen while these locals
            // still exist.
            asked = reply;
            // the user answers well after the later start's first wait
            QTimer::singleShot(6000, [&] {
                asked({SingleInstance::kRefused, QStringLiteral("vom Benutzer abgelehnt")});
            });
            return;
        }
        reply({});
    });
    first.probe({QStringLiteral("localhost:2110"), QStringLiteral("/p/A.QVE")});
    ASSERT_TRUE(WaitUntil([&] { return alone; }, 5000));

    struct Case {
        SingleInstance::Request request;
        int code;
        QString reason;
    } cases[] = {
        {{}, SingleInstance::kRaised, {}},
        {{QStringLiteral("localhost:2110"), QStringLiteral("/p/A.QVE")}, SingleInstance::kRaised, {}},
        {{QStringLiteral("localhost:2110"), QStringLiteral("/p/B.QVE")}, SingleInstance::kFollows, {}},
        {{QStringLiteral("localhost:2111"), QStringLiteral("/p/C.QVE")},
         SingleInstance::kRefused,
         QStringLiteral("dort läuft „D“ statt „C“")},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("/p/E.QVE")},
         SingleInstance::kRefused,
         QStringLiteral("vom Benutzer abgelehnt")},
    };
    for (const Case& c : cases) {
        SingleInstance later(name);
        std::optional<int> code;
        QString reason;
        bool laterAlone = false;
        QObject::connect(&later, &SingleInstance::otherRunning, [&](int k, const QString& why) {
            code = k;
            reason = why;
        });
        QObject::connect(&later, &SingleInstance::alone, [&] { laterAlone = true; });
        later.probe(c.request);
        // Waiting for either signal ends a failed hand-over at once instead of after 20 s; the
        // limit itself has to exceed the 6 s the handler takes for E.QVE.
        ASSERT_TRUE(WaitUntil([&] { return code.has_value() || laterAlone; }, 20000));
        EXPECT_FALSE(laterAlone);
        EXPECT_EQ(code, std::optional<int>(c.code)) << c.request.engineFile.toStdString();
        EXPECT_EQ(reason, c.reason);
    }
    // Five cases give five requests, so the first instance's own probe did not reach its own
    // handler. The indexes below follow the order of the cases.
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_TRUE(taken[0].address.isEmpty() && taken[0].engineFile.isEmpty());
    EXPECT_EQ(taken[2].engineFile, QStringLiteral("/p/B.QVE"));
}

} // namespace

} // namespace lumara
