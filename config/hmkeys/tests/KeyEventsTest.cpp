// Learning and registration verdicts on device events, and the module registration's steps.

#include "config/hmkeys/KeyEvents.h"
#include "config/hmkeys/KeySensorSetup.h"
#include "config/hmkeys/ModuleRegistration.h"
#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace quintor {

using namespace hmkeys;

namespace {

// Pins down which events LearnVerdict accepts as a key press and what it does with the cell's
// present content. PRESS_SHORT, PRESS_LONG and SEQUENCE_OK count; a plain PRESS does not, though
// it does count when a key is registered.
TEST(KeyEventsTest, LearningCountsOnlyKeyPresses) {
    // current is the address in the cell before learning, written the one taken since. A current
    // of two spaces is treated as blank. A press from the address just written is skipped, so a
    // key held down is not taken twice, while SEQUENCE_OK from ":2" after ":1" was written is
    // taken. With a filled cell, the same sender gives Same and another one Ask.
    const struct {
        const char* datapoint;
        const char* sender;
        const char* current;
        const char* written;
        LearnStep step;
    } cases[] = {
        {"INSTALL_TEST", "ABC0001234:1", "", "", LearnStep::Skip},
        {"CONFIG_PENDING", "ABC0001234:0", "", "", LearnStep::Skip},
        {"PRESS_SHORT", "ABC0001234:1", "", "", LearnStep::TakeBlank},
        {"PRESS_LONG", "ABC0001234:1", "  ", "", LearnStep::TakeBlank},
        {"SEQUENCE_OK", "ABC0001234:2", "", "ABC0001234:1", LearnStep::TakeBlank},
        {"PRESS_LONG", "ABC0001234:1", "", "ABC0001234:1", LearnStep::Skip},
        {"PRESS_SHORT", "ABC0001234:1", "ABC0001234:1", "", LearnStep::Same},
        {"PRESS_SHORT", "ABC0001234:2", "ABC0001234:1", "", LearnStep::Ask},
        {"PRESS", "ABC0001234:2", "", "", LearnStep::Skip},
        {"PRESS_SHORT", "", "", "", LearnStep::Skip},
    };
    // The streamed text names the failing row, since all cases share one EXPECT_EQ.
    for (const auto& c : cases)
        EXPECT_EQ(LearnVerdict(QString::fromLatin1(c.datapoint), QString::fromLatin1(c.sender),
                               QString::fromLatin1(c.current), QString::fromLatin1(c.written)),
                  c.step)
            << c.datapoint << ' ' << c.sender << " / " << c.current;
}

// The two kinds of event are matched differently. CONFIG_PENDING is compared by the device part
// only, so channel ":0" and an address without a channel both fit key "ABC0001234:3". A press must
// come from the exact channel: ":2" is skipped.
TEST(KeyEventsTest, RegistrationWaitsForTheKeyAndItsOwnDevicesConfigRequest) {
    // One case sends "ABC000123", one character short of the device part, to show that a mere
    // common beginning is not enough.
    const QString key = QStringLiteral("ABC0001234:3");
    const struct {
        const char* datapoint;
        const char* sender;
        RegisterStep step;
    } cases[] = {
        {"CONFIG_PENDING", "ABC0001234:0", RegisterStep::ConfigPending},
        {"CONFIG_PENDING", "ABC0001234", RegisterStep::ConfigPending},
        {"CONFIG_PENDING", "XYZ0009999:0", RegisterStep::Skip},
        {"CONFIG_PENDING", "ABC000123", RegisterStep::Skip},
        {"PRESS", "ABC0001234:3", RegisterStep::Registered},
        {"PRESS_SHORT", "ABC0001234:3", RegisterStep::Registered},
        {"SEQUENCE_OK", "ABC0001234:3", RegisterStep::Registered},
        {"PRESS_SHORT", "ABC0001234:2", RegisterStep::Skip},
        {"INSTALL_TEST", "ABC0001234:3", RegisterStep::Skip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegisterVerdict(QString::fromLatin1(c.datapoint), QString::fromLatin1(c.sender), key),
                  c.step)
            << c.datapoint << ' ' << c.sender;
    // An address without ':' names no device.
    EXPECT_EQ(RegisterVerdict(QStringLiteral("CONFIG_PENDING"), QStringLiteral("ABC"), QStringLiteral("ABC")),
              RegisterStep::Skip);
}

// One module type for each way a key's registration can end. The refusal text is compared as a
// whole, including the missing space before "IP", so a change to its wording must be made here
// too.
TEST(KeyEventsTest, RegistrationEndAndRefusalTextByModuleType) {
    EXPECT_EQ(KeyRegistrationKind(QStringLiteral("HmIP-MIO16-PCB")), KeyRegistrationEnd::AtOnce);
    EXPECT_EQ(KeyRegistrationKind(QStringLiteral("HmIP-WRCD")), KeyRegistrationEnd::PressOnDevice);
    EXPECT_EQ(KeyRegistrationKind(QStringLiteral("HM-PB-2-WM55")), KeyRegistrationEnd::WaitForPress);
    EXPECT_EQ(
        RegistrationRefused(QStringLiteral("127.0.0.1"), 2001),
        QStringLiteral("Anforderung zur Registrierung von Gateway abgelehnt.IP = 127.0.0.1, Port = 2001"));
}

// The messages shown, each as "kind text".
QStringList KindsAndTexts(const QueuedPrompts& prompts) {
    // The kind goes in as its enum number, so the expected strings below depend on the order of
    // MessageKind: 0 is Information, 1 Warning and 2 Error.
    QStringList out;
    for (const QueuedPrompts::Message& m : prompts.shown)
        out << QString::number(int(m.kind)) + u' ' + m.text;
    return out;
}

// The steps' answers are held back and given one at a time, as the event loop
// would: a step that ran ahead of an answer shows as a second one held.
struct Steps {
    // Channel addresses the two places turn down; an address in neither list is accepted.
    QStringList refusedAtGateway;
    QStringList refusedAtCentral;
    QStringList trace;
    // Answers and pauses wait in the same queue, so their order against each other is tested as
    // well.
    std::deque<std::function<void()>> held;
    // The returned functions capture this, so the Steps object must outlive the registration it
    // drives.
    ModuleRegistrationCalls calls() {
        ModuleRegistrationCalls c;
        c.atGateway = [this](const ModuleChannel& ch, std::function<void(bool)> done) {
            trace << QStringLiteral("gateway ") + ch.address + u' ' + QString::number(ch.busTyp);
            // ok is worked out when the call comes in, and done is copied, because the answer is
            // given only after this function has returned.
            held.push_back([done, ok = !refusedAtGateway.contains(ch.address)] { done(ok); });
        };
        c.atCentral = [this](const ModuleChannel& ch, std::function<void(bool)> done) {
            trace << QStringLiteral("central ") + ch.address;
            held.push_back([done, ok = !refusedAtCentral.contains(ch.address)] { done(ok); });
        };
        c.after = [this](int ms, std::function<void()> then) {
            // The length of a pause is only recorded; the test does not wait for it.
            trace << QStringLiteral("pause ") + QString::number(ms);
            held.push_back(std::move(then));
        };
        return c;
    }
    // Runs the registration to its end; its result (none when it never ended).
    std::optional<ModuleRegistrationResult> run(std::uint32_t modId, UserPrompts& prompts) {
        // Stays empty if the chain breaks off, which the caller's comparison with a result then
        // reports.
        std::optional<ModuleRegistrationResult> result;
        int ends = 0;
        // The callback captures locals by reference. That holds because the loop below runs every
        // held step before run returns.
        RegisterModule(kChannels(), modId, calls(), prompts, [&](ModuleRegistrationResult r) {
            result = r;
            ++ends;
        });
        // The first gateway answer is still held at this point, so a result here would mean that a
        // step did not wait.
        EXPECT_FALSE(result) << "ended before the first answer";
        while (!held.empty()) {
            EXPECT_EQ(held.size(), 1u) << "a step ran ahead of an answer";
            // The step is moved out and removed before it runs, because running it usually pushes
            // the next one onto the same queue.
            auto next = std::move(held.front());
            held.pop_front();
            next();
        }
        // Zero ends is allowed here and shows as an empty result; two would mean that done was
        // called twice.
        EXPECT_LE(ends, 1);
        return result;
    }
    // Three channels are enough for the three outcomes: accepted at the gateway, accepted at the
    // central, refused by both.
    static QList<ModuleChannel> kChannels() {
        return {{QStringLiteral("ABC0001234:1"), 2010},
                {QStringLiteral("ABC0001234:2"), 2010},
                {QStringLiteral("ABC0001234:3"), 2010}};
    }
};

// The first channel's refusal must leave no trace of a pause, a central call or a second channel,
// and must show the error as the only message.
TEST(ModuleRegistrationTest, RefusedFirstChannelStopsAtOnce) {
    Steps steps;
    steps.refusedAtGateway << QStringLiteral("ABC0001234:1");
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    EXPECT_EQ(steps.run(6412, prompts), ModuleRegistrationResult::Aborted);
    EXPECT_EQ(steps.trace, QStringList{QStringLiteral("gateway ABC0001234:1 2010")});
    EXPECT_EQ(KindsAndTexts(prompts), QStringList{QStringLiteral("2 Fehler bei Registrierung. Abbruch.")});
}

// Channel 1 is accepted at once, channel 2 only at the central and channel 3 nowhere. The run
// still ends as Done.
TEST(ModuleRegistrationTest, LaterRefusalIsTriedOnceMoreAtTheCentral) {
    Steps steps;
    steps.refusedAtGateway << QStringLiteral("ABC0001234:2") << QStringLiteral("ABC0001234:3");
    steps.refusedAtCentral << QStringLiteral("ABC0001234:3");
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    EXPECT_EQ(steps.run(6430, prompts), ModuleRegistrationResult::Done);
    // Read along the chain: an accepted answer is followed by 300 ms, a refusal at the gateway by
    // 1000 ms and the central call, and the central's answer, whatever it is, by 300 ms. The last
    // pause comes after the last channel, ahead of the final message.
    EXPECT_EQ(steps.trace,
              QStringList({"gateway ABC0001234:1 2010", "pause 300", "gateway ABC0001234:2 2010",
                           "pause 1000", "central ABC0001234:2", "pause 300", "gateway ABC0001234:3 2010",
                           "pause 1000", "central ABC0001234:3", "pause 300"}));
    // ASSERT rather than EXPECT, because the next lines index into the list and must not run on a
    // shorter one. Channel 2 leaves no message, as its second try succeeded.
    ASSERT_EQ(KindsAndTexts(prompts).size(), 2);
    EXPECT_EQ(KindsAndTexts(prompts)[0], QStringLiteral("1 Fehler bei Registrierung des Kanals ABC0001234:3\n"
                                               "Die Registrierung muss erneut durchgeführt werden."));
    EXPECT_EQ(KindsAndTexts(prompts)[1], QStringLiteral("0 ") + ModuleRegisteredText(6430));
    EXPECT_TRUE(ModuleRegisteredText(6430).contains(QStringLiteral("\"Zentrale\"")));
    EXPECT_TRUE(ModuleRegisteredText(6412).startsWith(QStringLiteral("Modul erfolgreich regisriert.")));
}

// Shows that the number of keys is not simply the number of devices: 6401 has 50 keys on 3
// devices, 6418 has 17 on 20, and 6651 has 1 on 8, whereas 7000 keeps its 6.
TEST(KeySensorSetupTest, KeysAndButtonsPerModuleType) {
    // In these rows a hidden receive button comes with a hidden register button, but not the other
    // way round: 6025 hides only the latter. Registering the whole module is offered for 6430 and
    // 6412 alone.
    const struct {
        std::uint32_t id;
        int cntDev;
        const char* modTyp;
        int keys;
        bool hideRegister, hideReceive, picture, wholeModule;
    } cases[] = {
        {6025, 4, "", 2, true, false, false, false},
        {6401, 3, "", 50, false, false, true, false},
        {6402, 3, "", 50, false, false, false, false},
        {6418, 20, "", 17, false, false, true, false},
        {6430, 9, "", 9, false, false, true, true},
        {6412, 5, "", 5, false, false, true, true},
        {6432, 3, "", 2, true, true, false, false},
        {6512, 4, "", 3, true, true, false, false},
        {6560, 6, "", 6, true, true, false, false},
        {6651, 8, "", 1, true, false, false, false},
        {6505, 4, "HM-MOD-EM-8", 4, true, false, false, false},
        {7000, 6, "", 6, false, false, false, false},
    };
    for (const auto& c : cases) {
        const KeySetup s = SetupForModule(c.id, c.cntDev, QString::fromLatin1(c.modTyp));
        EXPECT_EQ(s.keys, c.keys) << c.id;
        EXPECT_EQ(s.hideRegisterButton, c.hideRegister) << c.id;
        EXPECT_EQ(s.hideReceiveButton, c.hideReceive) << c.id;
        EXPECT_EQ(s.showPicture, c.picture) << c.id;
        EXPECT_EQ(s.registerWholeModule, c.wholeModule) << c.id;
    }
    // Settings that matter for single module types are checked apart from the table, which has no
    // columns for them.
    EXPECT_EQ(SetupForModule(6651, 8, QString()).first, FirstChannel::Three);
    EXPECT_TRUE(SetupForModule(6851, 2, QString()).rangeZeroToOne);
    EXPECT_TRUE(SetupForModule(8710, 8, QString()).hideModuleName);
    EXPECT_TRUE(SetupForModule(6320, 32, QString()).hideAddressEdit);
}

// The row count includes the header row. The fourth argument is -1 or an index, and the last one
// picks the header word where the module type does not fix it.
TEST(KeySensorSetupTest, TableLayouts) {
    // 50 keys of 6401 on three channels: 51 rows, numbered.
    KeyTableLayout l = LayoutForModule(6401, 50, 3, -1, ShownDevice::Other);
    EXPECT_EQ(l.rows, 51);
    EXPECT_EQ(l.header, QStringLiteral("Taste"));
    EXPECT_EQ(l.labels.size(), 50);
    EXPECT_EQ(l.labels.last(), QStringLiteral("50"));
    EXPECT_EQ(LayoutForModule(7000, 2, 4, -1, ShownDevice::Sensor).header, QStringLiteral("Schalter"));
    EXPECT_EQ(LayoutForModule(7000, 2, 4, -1, ShownDevice::None).header, QStringLiteral("???"));
    // Four devices and two keys give 4 + 1 rows, so here the larger number decides, as it does for
    // 6401 with 50 keys on 3 devices.
    EXPECT_EQ(LayoutForModule(7000, 2, 4, -1, ShownDevice::None).rows, 5);

    l = LayoutForModule(6851, 2, 2, 0, ShownDevice::Other);
    EXPECT_EQ(l.rows, 3);
    EXPECT_EQ(l.header, QStringLiteral("Richtung"));
    EXPECT_EQ(l.labels, QStringList({"links", "rechts"}));

    l = LayoutForModule(1001, 6, 6, 0, ShownDevice::Other);
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.rows, 7);
    // value() returns an empty string for an index past the end, so a list that is too short fails
    // the comparison instead of stopping the program.
    EXPECT_EQ(l.labels.value(5), QStringLiteral("Audio"));

    l = LayoutForModule(6418, 17, 20, -1, ShownDevice::Other);
    // 17 numbered keys, one "Display" row and the header make 19; the 20 devices do not set the
    // count here.
    EXPECT_EQ(l.rows, 19);
    EXPECT_EQ(l.labels.value(16), QStringLiteral("17"));
    EXPECT_EQ(l.labels.value(17), QStringLiteral("Display"));

    EXPECT_EQ(LayoutForModule(6512, 3, 4, -1, ShownDevice::Other).labels,
              QStringList({"Taste 1", "Taste 2", "Bewegung"}));
    EXPECT_TRUE(LayoutForModule(6510, 1, 1, -1, ShownDevice::Other).labels.isEmpty());
    EXPECT_EQ(LayoutForModule(6884, 8, 8, 0, ShownDevice::Other).labels.value(7), QStringLiteral("8"));
    // With index 1 the single label is "2": labels count from one, the index from zero.
    EXPECT_EQ(LayoutForModule(6655, 1, 1, 1, ShownDevice::Other).labels, QStringList{QStringLiteral("2")});
    // A layout can also ask for the existing labels to be left alone; setLabels carries that apart
    // from the label list.
    EXPECT_FALSE(LayoutForModule(9500, 1, 1, 0, ShownDevice::Other).setLabels);
    EXPECT_EQ(LayoutForModule(8710, 4, 4, 0, ShownDevice::Other).rows, 5);
}

} // namespace

} // namespace quintor
