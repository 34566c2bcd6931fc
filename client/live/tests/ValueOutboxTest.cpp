// The value outbox without a window or an engine: a stand-in send that the test
// answers. Values stored while a send runs follow in one send, in the order
// stored and with their newest text; a busy engine's value waits a bounded number
// of tries; a refusal is a signal and what was not sent waits; a send that ends
// after the connection ended keeps everything.

#include "client/live/ValueOutbox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <memory>

namespace lumara {

namespace {

struct OutboxFixture : ::testing::Test {
    OutboxFixture() {
        for (int i = 0; i < 4; ++i) {
            auto obj = std::make_unique<TPSObj>();
            obj->ObjIdx = i;
            obj->ObjIdxMain = 100 + i;
            obj->ValDataList.resize(1);
            obj->ValDataList[0].OrgType = TValueType::TypeInt;
            objects.push_back(std::move(obj));
        }
        QObject::connect(&outbox, &TValueOutbox::refused, [this](int result) { refusals.push_back(result); });
    }
    // The user stores a value in object i.
    void store(int i, int value) {
        objects[static_cast<std::size_t>(i)]->ValDataList[0].Value.asInt = value;
        objects[static_cast<std::size_t>(i)]->NewValue = true;
        outbox.post(*objects[static_cast<std::size_t>(i)]);
    }
    // The engine answers the oldest running send with these results (in order).
    void answer(std::vector<int> results, bool timedOut = false) {
        ASSERT_FALSE(sends.empty());
        Send send = std::move(sends.front());
        sends.pop_front();
        for (std::size_t i = 0; i < send.values.size(); ++i)
            send.values[i].result = i < results.size() ? results[i] : -1;
        send.done(send.values, timedOut);
    }
    // The texts of a send, "index=text".
    static std::vector<std::string> texts(const std::vector<OutboxValue>& values) {
        std::vector<std::string> t;
        for (const OutboxValue& v : values)
            t.push_back(std::to_string(v.objIdxMain) + "=" + v.text.toStdString());
        return t;
    }

    struct Send {
        std::vector<OutboxValue> values;
        TValueOutbox::Done done;
    };
    PSObjList objects;
    std::deque<Send> sends;
    std::vector<std::vector<std::string>> sent; // every send's texts
    std::vector<int> refusals;
    bool open = true;
    bool connected = true;
    TValueOutbox outbox{objects,
                        {[this](std::vector<OutboxValue> values, TValueOutbox::Done done) {
                             sent.push_back(texts(values));
                             sends.push_back({std::move(values), std::move(done)});
                             return true;
                         },
                         [this] { return !sends.empty(); }},
                        {[this] { return open; }, [this] { return connected; }}};
};

TEST_F(OutboxFixture, ValuesStoredDuringASendFollowInOneSendInTheirOrderWithTheNewestText) {
    store(2, 7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<std::string>{"102=7"}));
    store(1, 1);
    store(3, 5);
    store(1, 2); // once, with its newest text, at its first place
    EXPECT_EQ(sent.size(), 1u) << "a second send while one runs";
    answer({1});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::vector<std::string>{"101=2", "103=5"}));
    EXPECT_FALSE(objects[2]->NewValue);
    answer({1, 1});
    EXPECT_FALSE(objects[1]->NewValue);
    EXPECT_FALSE(objects[3]->NewValue);
    EXPECT_TRUE(outbox.empty());
    EXPECT_TRUE(refusals.empty());
}

// A value changed again while its send ran is sent once more, with the new text.
TEST_F(OutboxFixture, AValueChangedDuringItsSendIsSentAgain) {
    store(0, 1);
    store(0, 2);
    answer({1});
    EXPECT_TRUE(objects[0]->NewValue);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::vector<std::string>{"100=2"}));
    answer({1});
    EXPECT_FALSE(objects[0]->NewValue);
}

TEST_F(OutboxFixture, ABusyEngineKeepsTheValueForALaterTryABoundedNumberOfTimes) {
    store(2, 9);
    for (int i = 0; i < TValueOutbox::kBusyTries - 1; ++i) {
        answer({TValueOutbox::kBusy});
        EXPECT_TRUE(sends.empty()) << "asked again before the next try";
        EXPECT_EQ(outbox.waiting(), std::vector<int>{2});
        outbox.sendWaiting(); // the tick
    }
    answer({TValueOutbox::kBusy}); // the last try: given up
    EXPECT_FALSE(objects[2]->NewValue);
    EXPECT_TRUE(outbox.empty());
    EXPECT_TRUE(refusals.empty());
}

// The engine refuses the second of three: the first is taken, the refusal is
// said once, the third and what was stored meanwhile wait, in order.
TEST_F(OutboxFixture, ARefusalIsASignalAndTheValuesAfterItWait) {
    store(0, 1);
    store(1, 1);
    store(2, 1);
    store(3, 1);
    answer({1}); // object 0
    open = false; // e.g. a new sign-on runs now
    answer({1, 0, 1}); // objects 1, 2 (refused for the slot) and 3 (not sent)
    EXPECT_EQ(refusals, std::vector<int>{0});
    EXPECT_FALSE(objects[1]->NewValue);
    EXPECT_FALSE(objects[2]->NewValue) << "refused for the slot: not sent again";
    EXPECT_TRUE(objects[3]->NewValue);
    EXPECT_EQ(outbox.waiting(), std::vector<int>{3});
    store(0, 4);
    EXPECT_EQ(outbox.waiting(), (std::vector<int>{3, 0}));
    EXPECT_TRUE(sends.empty()) << "sent while the gate is shut";
    open = true;
    outbox.sendWaiting();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sent.back(), (std::vector<std::string>{"103=1", "100=4"}));
    answer({-1}); // nobody there: the rest waits
    EXPECT_EQ(refusals, (std::vector<int>{0, -1}));
    EXPECT_EQ(outbox.waiting(), std::vector<int>{0});
    EXPECT_TRUE(objects[3]->NewValue);
}

TEST_F(OutboxFixture, ASendEndingAfterTheConnectionEndedKeepsEverything) {
    store(0, 1);
    store(1, 1);
    connected = false;
    answer({1}, /*timedOut=*/true);
    EXPECT_EQ(outbox.waiting(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(objects[0]->NewValue);
    EXPECT_TRUE(refusals.empty());
    outbox.clear();
    EXPECT_TRUE(outbox.empty());
}

// Past the deadline the send is a failure: said, and the value stays stored in
// its object (the next sign-on's views show and send it again).
TEST_F(OutboxFixture, ASendPastItsDeadlineIsAFailure) {
    store(0, 1);
    answer({1}, /*timedOut=*/true);
    EXPECT_EQ(refusals, std::vector<int>{-1});
    EXPECT_TRUE(objects[0]->NewValue);
}

} // namespace

} // namespace lumara
