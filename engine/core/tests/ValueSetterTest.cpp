/*
 * Exercises the path of a value write: ConvertForStore fits the input to the variable's type, and
 * SetVarValue stores it and triggers what follows, namely the changed list, pending output,
 * program queue, history and app entries. Which of these happen depends on the source, the force
 * argument, the object's settings and whether the value changed. The tests build their objects and
 * variables first and call AllocLists afterwards, before the first SetVarValue, since the changed
 * list holds no more entries than there are objects. Rows that share objects reset the queue and
 * list state by hand. The last tests drive the queue and the list directly and then from several
 * threads.
 */
#include "engine/core/values/ValueSetter.h"

#include <cmath>
#include <thread>

#include "engine/core/DateTime.h"
#include "engine/core/values/SetterDeviceLinks.h"
#include "engine/core/convert/StoreConversion.h"
#include "engine/core/convert/ValueConvert.h"
#include "engine/core/Queues.h"
#include "testsupport/engine/ValuesProject.h"

namespace {

using VT = TRtValueType;

// A value in a compact form: type letter and payload or text.
std::string Show(const TRtValue& v) {
    // Time, date and date-time all carry an integer, so their letters T, d and t are what tells a
    // wrong type from a right one. Doubles print with six decimals, which is why 21.5 is expected
    // as D:21.500000.
    switch (v.Type) {
    case VT::rvBool:
        return std::string("B:") + (v.Bool() ? "1" : "0");
    case VT::rvListItem:
        return "L:" + std::to_string(v.Int());
    case VT::rvInt:
        return "I:" + std::to_string(v.Int());
    case VT::rvDouble:
        return "D:" + std::to_string(v.Double());
    case VT::rvText:
        // A missing text must stay distinguishable from an empty one, which shows as a bare S:
        // prefix.
        return v.Text ? "S:" + *v.Text : "S:<none>";
    case VT::rvTime:
        return "T:" + std::to_string(v.Int());
    case VT::rvDate:
        return "d:" + std::to_string(v.Int());
    case VT::rvDateTime:
        return "t:" + std::to_string(v.Int());
    default:
        return "none";
    }
}

// One conversion: the type of start is the target type, input is what gets written, stored is the
// result in the form Show gives, and changed is the flag expected beside it.
struct ConversionCase {
    const char* name;
    TRtValue start;
    TRtValue input;
    const char* stored;
    bool changed;
};

class ValueSetterTest : public ValuesProject {};

TEST_F(ValueSetterTest, ConvertsToTheVariablesType) {
    const auto day = LocalDayStart(7, 3, 2020);
    // Dates and times are in seconds and a double counts days. 2.9 to a date keeps the 2 whole
    // days, 2 * 86400 = 172800, and the date 129600 becomes 1.5. A time turned into a double
    // instead stays in seconds and loses whole days: 90000 - 86400 = 3600. Doubles going to int
    // are cut toward zero and held at the int limit, and NaN becomes 0.
    const ConversionCase cases[] = {
        {"text WAHR to bool", TRtValue::MakeBool(false), Text("WAHR"), "B:1", true},
        {"text FALSCH to bool", TRtValue::MakeBool(true), Text("FALSCH"), "B:0", true},
        {"text 1 to bool", TRtValue::MakeBool(false), Text("1"), "B:0", false},
        {"no text keeps bool", TRtValue::MakeBool(true), TRtValue::MakeText(std::nullopt), "B:1", false},
        {"double 0.5 to bool", TRtValue::MakeBool(true), TRtValue::MakeDouble(0.5), "B:0", true},
        {"empty text to int", TRtValue::MakeInt(5), Text(""), "I:0", true},
        {"double 2.9 to int", TRtValue::MakeInt(0), TRtValue::MakeDouble(2.9), "I:2", true},
        {"double -2.9 to int", TRtValue::MakeInt(0), TRtValue::MakeDouble(-2.9), "I:-2", true},
        {"huge double saturates", TRtValue::MakeInt(0), TRtValue::MakeDouble(1e12), "I:2147483647", true},
        {"NaN to int", TRtValue::MakeInt(3), TRtValue::MakeDouble(std::nan("")), "I:0", true},
        {"time to int", TRtValue::MakeInt(0), TRtValue::MakeInt(3723, VT::rvTime), "I:3723", true},
        {"double 2.9 to time", TRtValue::MakeInt(0, VT::rvTime), TRtValue::MakeDouble(2.9), "T:172800", true},
        {"double 2.9 to date", TRtValue::MakeInt(0, VT::rvDate), TRtValue::MakeDouble(2.9), "d:172800", true},
        {"double 2.9 to date-time", TRtValue::MakeInt(0, VT::rvDateTime), TRtValue::MakeDouble(2.9),
         "t:172800", true},
        {"list to time keeps", TRtValue::MakeInt(9, VT::rvTime), ListItem(3), "T:9", false},
        {"no text to time", TRtValue::MakeInt(9, VT::rvTime), TRtValue::MakeText(std::nullopt), "T:0", true},
        {"text to time", TRtValue::MakeInt(0, VT::rvTime), Text("01:02:03"), "T:3723", true},
        {"date to double", TRtValue::MakeDouble(0.0), TRtValue::MakeInt(129600, VT::rvDate), "D:1.500000",
         true},
        {"time to double", TRtValue::MakeDouble(0.0), TRtValue::MakeInt(90000, VT::rvTime), "D:3600.000000",
         true},
        {"text comma to double", TRtValue::MakeDouble(0.0), Text("21,5"), "D:21.500000", true},
        {"same double", TRtValue::MakeDouble(21.5), TRtValue::MakeDouble(21.5), "D:21.500000", false},
        {"bool to text", Text("x"), TRtValue::MakeBool(true), "S:WAHR", true},
        {"int to text", Text("x"), TRtValue::MakeInt(42), "S:42", true},
        {"double to text with NK", Text("x"), TRtValue::MakeDouble(3.14159), "S:3.14", true},
        {"time to text", Text("x"), TRtValue::MakeInt(3723, VT::rvTime), "S:01:02:03", true},
        {"equal texts", Text("a"), Text("a"), "S:a", false},
        {"missing old text", TRtValue::MakeText(std::nullopt), Text("a"), "S:a", true},
        {"both texts missing", TRtValue::MakeText(std::nullopt), TRtValue::MakeText(std::nullopt), "S:<none>",
         true},
        {"date to bool keeps", TRtValue::MakeBool(true), TRtValue::MakeInt(5, VT::rvDate), "B:1", false},
        {"no source type", TRtValue::MakeInt(1),
         [] {
             // Only the payload is set here, so the row covers an input that has no type of its
             // own; its 7 still reaches the int variable.
             TRtValue v;
             v.SetInt(7);
             return v;
         }(),
         "I:7", true},
    };
    for (const auto& c : cases) {
        TRtVariable& var = AddVar(c.name, c.start);
        // Two decimals shorten 3.14159 to 3.14 when the target is a text. Numeric targets are not
        // rounded by it.
        var.Decimals = 2;
        const TStoreResult r = ConvertForStore(var, c.input);
        EXPECT_EQ(Show(r.Value), c.stored) << c.name;
        // Changed is not simply a comparison of old and new: two missing texts count as a change,
        // while two equal texts do not.
        EXPECT_EQ(r.Changed, c.changed) << c.name;
    }
    // This case stands apart from the table because its expected number depends on the local start
    // of the day, computed above.
    TRtVariable& date = AddVar("date", TRtValue::MakeInt(0, VT::rvDate));
    EXPECT_EQ(Show(ConvertForStore(date, Text("07.03.2020")).Value), "d:" + std::to_string(day));
}

TEST_F(ValueSetterTest, ListValuesByNameAndWithinTheItemCount) {
    TRtObject& lamp = AddList("Lampe", 5);
    lamp.ViewFields.edit().ListText = "L;1Z:Aus;2Z:Ein;";
    TRtVariable& text = AddVar("Text", Text(""), &lamp);
    AllocLists();
    // With 5 items the highest index is 4, so 7 is cut to 4, but -1 passes through unchanged.
    // Names are looked up in the list text, an unknown name gives 0, and 3.7 is cut to 3.
    struct {
        TRtValue input;
        int stored;
    } const cases[] = {{ListItem(7), 4}, {ListItem(-1), -1},  {Text("Ein"), 1},
                       {Text("ein"), 1}, {Text("Nichts"), 0}, {TRtValue::MakeDouble(3.7), 3}};
    for (const auto& c : cases) {
        SetVarValue(lamp.ValueVar, c.input, 1, 0, 1);
        EXPECT_EQ(lamp.ValueVar->Value.Int(), c.stored) << Show(c.input);
    }
    SetVarValue(&text, ListItem(1), 1, 0, 1); // a further variable has no TI= list
    EXPECT_EQ(Show(text.Value), "S:<none>");
    // An item count of 0 must limit the index to 0, not to 0 - 1 = -1.
    lamp.MaxValue = 0;
    SetVarValue(lamp.ValueVar, ListItem(3), 1, 0, 1);
    EXPECT_EQ(lamp.ValueVar->Value.Int(), 0);
}

// Who writes and what follows: the change list with its source, the output
// mark, the program run, the history line with its origin and the app entry.
struct SourceCase {
    const char* name;
    // The source decides which effects follow. The origin is kept apart from it and only labels
    // the write, in LastOrigin and in the history line; the time table row writes as source 1 with
    // origin 4.
    std::uint8_t source;
    std::uint8_t origin;
    // The bits select which sources start the object's program. A device report (2) runs it with
    // bit 0 or bit 1, a program's write (1) needs bit 1, and the RPC, climate control and client
    // rows that run it use bit 2. Source 0 runs nothing even with all three bits set.
    int exBits;
    bool device;
    // Expected for every row, the silent one included: a write that changes the value always
    // enters the changed list.
    bool marked;
    // Output is asked for only if the object has a device and the source is neither 0 nor 2, so a
    // device's own report is not echoed back to it.
    bool pending;
    bool queued;
    bool history;
};

TEST_F(ValueSetterTest, SourcesAndTheirEffects) {
    const SourceCase cases[] = {
        {"silent", 0, 9, 1 | 2 | 4, true, true, false, false, false},
        {"program, run on change", 1, 1, 2, true, true, true, true, true},
        {"program, device-report run only", 1, 1, 1, true, true, true, false, true},
        {"device report", 2, 2, 1, true, true, false, true, true},
        {"device report, run on change", 2, 2, 2, true, true, false, true, true},
        {"RPC set request", 5, 5, 4, true, true, true, true, true},
        {"RPC set request as device", 6, 6, 0, true, true, true, false, true},
        {"climate control", 10, 10, 4, false, true, false, true, true},
        {"client slot 1", 11, 11, 4, true, true, true, true, true},
        {"client slot 8", 18, 18, 0, true, true, true, false, true},
        {"time table origin", 1, 4, 0, false, true, false, false, true},
    };
    HistoryLevel = 1;
    // 13:05:09 UTC appears as 14:05:09 in the history lines, because they are written in local
    // time.
    ScopedUtcClock clock(UtcSeconds(2020, 3, 7, 13, 5, 9));
    std::string expectedHistory;
    for (const auto& c : cases) {
        // Each row starts from empty tables, so flags and queue entries of the row before cannot
        // satisfy its checks. The history survives this and is compared once, after the loop.
        FreeEngineTables();
        TRtObject& o = AddValueObject("Licht", VT::rvInt);
        o.ExecBits = c.exBits;
        o.HI = 1;
        o.HT = 1;
        if (c.device) AddDevice(o);
        AllocLists();
        AppEntries().clear();
        EXPECT_TRUE(SetVarValue(o.ValueVar, TRtValue::MakeInt(1), c.source, 0, c.origin)) << c.name;
        EXPECT_EQ(o.ValueVar->Value.Int(), 1) << c.name;
        EXPECT_EQ(InChangedList(o, c.source), c.marked) << c.name;
        EXPECT_EQ(o.OutputPending, c.pending) << c.name;
        // Compares the whole queue with a single index, so a second entry for the same object
        // would fail as well.
        EXPECT_EQ(QueuedPrograms() == std::vector<int>{o.Index}, c.queued) << c.name;
        EXPECT_EQ(o.LastOrigin, c.origin) << c.name;
        EXPECT_EQ(AppEntries(),
                  c.history ? std::vector<std::string>{"Licht=1%06"} : std::vector<std::string>{})
            << c.name;
        if (c.history) expectedHistory += "07.03.2020/14:05:09;Licht;1;[" + std::to_string(c.origin) + "]\n";
    }
    EXPECT_EQ(History(), expectedHistory);
}

TEST_F(ValueSetterTest, AnUnchangedValueChangesNothingUnlessForced) {
    ScopedUtcClock clock(UtcSeconds(2020, 3, 7, 13, 5, 9));
    HistoryLevel = 1;
    TRtObject& o = AddValueObject("Licht", VT::rvInt);
    o.HI = 1;
    o.ExecBits = 2;
    TRtObject& keep = AddValueObject("Immer", VT::rvInt);
    keep.SA = 1;
    TRtObject& report = AddValueObject("Melder", VT::rvInt);
    report.ExecBits = 1;
    AllocLists();
    struct {
        TRtObject& object;
        std::uint8_t force;
        std::uint8_t source;
        bool counted;
        bool queued;
    } const cases[] = {
        {o, 0, 1, false, false},      // plain repeat
        {o, 1, 1, true, true},        // forced
        {keep, 0, 1, true, false},    // SA=: every write counts
        {report, 0, 2, false, true},  // a device report runs EX= bit 0 programs anyway
        {report, 0, 1, false, false}, // a program's repeat does not
    };
    for (const auto& c : cases) {
        // Stored directly, past the setter, so that the write below is a true repeat of 3 and the
        // preparation leaves no effects.
        c.object.ValueVar->Value = TRtValue::MakeInt(3);
        // The object's flags and the list positions have to be reset together. A flag left set
        // would claim an entry in a list that is already empty, and the next mark or queueing
        // would be taken as done.
        c.object.InList = false;
        ChangedList.Last = -1;
        ExecQueue.Last = -1;
        c.object.Queued = false;
        AppEntries().clear();
        // The result tells whether the write counted, not whether anything happened: the repeated
        // device report returns false and still queues the program.
        EXPECT_EQ(SetVarValue(c.object.ValueVar, TRtValue::MakeInt(3), c.source, c.force, 1), c.counted);
        EXPECT_EQ(ChangedList.Last >= 0, c.counted) << c.object.Name;
        EXPECT_EQ(!QueuedPrograms().empty(), c.queued) << c.object.Name;
        EXPECT_EQ(AppEntries().size(), c.counted ? 1u : 0u) << c.object.Name;
    }
    // Only the forced write of the object with HI= is recorded.
    EXPECT_EQ(History(), "07.03.2020/14:05:09;Licht;3;[1]\n");
}

TEST_F(ValueSetterTest, ChangeTimeAndAutomaticReset) {
    const auto utc = UtcSeconds(2020, 3, 7, 13, 5, 9);
    ScopedUtcClock clock(utc);
    // The expected times are in local seconds, the same scale the setter uses for the change time
    // and the reset.
    const std::int64_t t = NowLocal();
    TRtObject& o = AddList("Tuer", 2, 5);
    o.OC = 3;
    o.AV = 60.5;
    TRtVariable& ic = AddVar("IC", TRtValue::MakeInt(17, VT::rvDateTime), &o);
    o.ChangeTimeVar = &ic;
    AllocLists();

    SetVarValue(o.ValueVar, ListItem(1), 1, 0, 1);
    EXPECT_EQ(ic.Value.Int(), t);
    EXPECT_TRUE(o.ResetTimer);
    // The delay of 60.5 loses its fraction, so the reset is due 60 seconds after the write.
    EXPECT_EQ(o.ResetDue, t + 60);
    ASSERT_TRUE(o.ResetValue);
    EXPECT_EQ(Show(*o.ResetValue), "L:0");

    // Unchanged (already 0 after the reset): the change time stays, the reset starts again.
    o.ValueVar->Value = ListItem(0);
    // A marker value that no clock reading here would give; if it is still there afterwards, the
    // change time was not written.
    ic.Value.SetInt(5);
    o.ResetTimer = false;
    // The clock moves on 30 seconds, so a restarted reset is due at t + 30 + 60 = t + 90, while
    // one left alone would still say t + 60.
    clock.Set(utc + 30);
    SetVarValue(o.ValueVar, ListItem(0), 11, 0, 11);
    EXPECT_EQ(ic.Value.Int(), 5);
    EXPECT_TRUE(o.ResetTimer);
    EXPECT_EQ(o.ResetDue, t + 90);

    // A silent write stores only.
    o.ResetTimer = false;
    SetVarValue(o.ValueVar, ListItem(1), 0, 0, 0);
    EXPECT_EQ(ic.Value.Int(), 5);
    EXPECT_FALSE(o.ResetTimer);

    // OC= 15 and BI= bit 0 clear: no automatic reset; the timer flag is cleared.
    o.OC = 15;
    // Set by hand, so that a cleared flag proves the setter cleared it rather than merely never
    // setting it.
    o.ResetTimer = true;
    SetVarValue(o.ValueVar, ListItem(0), 1, 0, 1);
    EXPECT_FALSE(o.ResetTimer);
}

TEST_F(ValueSetterTest, ShutterRunPlans) {
    struct {
        int from;
        int to;
        // The first word is 1 for a run in one timed step and 2 for a run that goes over the top
        // first. For 1 to 3, word 3 is the command 11 to the top, word 5 the 10 of item 1, and
        // word 4 the 40 of item 4.
        std::array<int, 6> words;
    } const cases[] = {
        {0, 2, {1, 0, 0, -5, 30, -5}},   // from the top: command 0, and 0 after the run time of item 3
        {2, 0, {1, 11, 11, -5, 10, -5}}, // to the top: 11, and 11 after item 1's run time
        {1, 3, {2, 0, 0, 11, 40, 10}},   // 11, 0 after item 1's run time, 0 after item 4's
        {2, 4, {1, 0, 0, -5, 0, -5}},    // to the last item (MA= 5): no run time for item 5
    };
    for (const auto& c : cases) {
        FreeEngineTables();
        TRtObject& blind = AddList("Rollo", 5, 1300);
        blind.HT = 1;
        // Run times are numbered from 1 like the names, so index 2 reads 3V:B30 and gives 30. Item
        // 5 has a name but no run time, which is where the 0 in the last plan comes from.
        blind.ViewFields.edit().ListText = "L;1Z:Auf;1V:B10;2Z:Halb;2V:B20;3Z:Dreiviertel;3V:B30;4Z:Zu;4V:B40;5Z:Ab;";
        TRtVariable& ic = AddVar("IC", TRtValue::MakeInt(0, VT::rvDateTime), &blind);
        blind.ChangeTimeVar = &ic;
        TRtDevice& device = AddDevice(blind);
        device.InterfaceKind = 2000;
        TRtShutterRun& run = AttachRecord<TRtShutterRun>(device);
        // The marker -5 shows which words the setter leaves alone: a one-step plan must not touch
        // words 3 and 5.
        run.Words.fill(-5);
        AllocLists();
        // The start position is stored directly, because a write through the setter would already
        // plan a run.
        blind.ValueVar->Value = ListItem(c.from);
        SetVarValue(blind.ValueVar, ListItem(c.to), 11, 0, 11);
        EXPECT_EQ(run.Words, c.words) << c.from << " -> " << c.to;
        EXPECT_EQ(blind.BlindState, 2);
    }
    // The text 2V: also occurs inside 12V:B7; and a plain search would return 7 for item 2. The
    // number has to match as a whole.
    EXPECT_EQ(ShutterRunTime("1V:B10;12V:B7;2V:B20", 2), 0); // no ';' after the number
    EXPECT_EQ(ShutterRunTime("1V:B10;12V:B7;", 12), 7);
}

TEST_F(ValueSetterTest, AppEntries) {
    TRtObject& o = AddValueObject("Wert", VT::rvDouble);
    TRtVariable& note = AddVar("Notiz", Text(""), &o, 2);
    TRtVariable& count = AddVar("Zahl", TRtValue::MakeInt(0), &o, 8);
    TRtVariable& hidden = AddVar("Still", TRtValue::MakeInt(0), &o, 64);
    AllocLists();
    SetVarValue(o.ValueVar, TRtValue::MakeDouble(21.25), 1, 0, 1);
    // A long text is cut to 509 characters plus three dots, 512 between the quotes.
    SetVarValue(&note, Text(std::string(600, 'x')), 1, 0, 1);
    // A doubled < stands for a line break and becomes CR LF, while a single < stays as it is.
    SetVarValue(&note, Text("a<<b<c"), 1, 0, 1);
    SetVarValue(&count, TRtValue::MakeInt(-3), 1, 0, 1);
    // This variable's flags are 64 alone, and its change must leave no app entry, so the expected
    // list ends with Zahl.
    SetVarValue(&hidden, TRtValue::MakeInt(4), 1, 0, 1);
    const std::vector<std::string> expected = {
        "Wert=21.250000%06",
        "Notiz=\"" + std::string(509, 'x') + "...\"%06",
        "Notiz=\"a\r\nb<c\"%06",
        "Zahl=-3%06",
    };
    EXPECT_EQ(AppEntries(), expected);
}

TEST_F(ValueSetterTest, FurtherVariablesOfAnObject) {
    TRtObject& o = AddValueObject("Aktor", VT::rvInt);
    o.ExecBits = 1;
    AddDevice(o);
    // The last argument holds the flags of a further variable: 8 marks the owner as changed, 16
    // lets a write run the owner's program, and 32 sends the value out directly. With 0 a write
    // has none of these effects.
    TRtVariable& plain = AddVar("plain", TRtValue::MakeInt(0), &o, 0);
    TRtVariable& marks = AddVar("marks", TRtValue::MakeInt(0), &o, 8);
    TRtVariable& runs = AddVar("runs", TRtValue::MakeInt(0), &o, 16);
    TRtVariable& sends = AddVar("sends", TRtValue::MakeInt(0), &o, 8 | 32);
    sends.Datapoint = "LEVEL";
    AllocLists();

    SetVarValue(&plain, TRtValue::MakeInt(1), 2, 0, 2);
    EXPECT_EQ(ChangedList.Last, -1);
    SetVarValue(&marks, TRtValue::MakeInt(0), 1, 0, 1); // unchanged, still marks the owner
    EXPECT_TRUE(InChangedList(o, 1));
    // This also covers the write to plain above: a device report on an object with EX= bit 0 set,
    // yet no run, as the variable lacks flag 16.
    EXPECT_TRUE(QueuedPrograms().empty());
    SetVarValue(&runs, TRtValue::MakeInt(1), 2, 0, 2);
    EXPECT_EQ(QueuedPrograms(), std::vector<int>{o.Index});
    AssignVarValue(&marks, TRtValue::MakeInt(9), 1, 0, 1, 1); // no-mark
    EXPECT_EQ(ChangedList.Last, 0);

    // The direct output: entries of the variable's own datapoint.
    AllocOutputQueue(QueueCapacity);
    // LastIndex is the last used position, not a count, so the loop includes it. Filtering by
    // datapoint leaves out entries that belong to other outputs.
    const auto sent = [] {
        std::vector<std::string> values;
        for (int i = 0; i <= OutputQueue.LastIndex.load(); ++i) {
            const TQueueEntry& e = OutputQueue.Entries[static_cast<std::size_t>(i)];
            if (e.Datapoint == "LEVEL") values.push_back(std::to_string(e.Value.Int()));
        }
        return values;
    };
    SetVarValue(&sends, TRtValue::MakeInt(5), 2, 0, 2); // a device's own report is not sent back
    EXPECT_TRUE(sent().empty());
    // The device report before stored 5, so this 6 is a change and is sent once; the repeat adds
    // no second entry.
    SetVarValue(&sends, TRtValue::MakeInt(6), 1, 0, 1);
    SetVarValue(&sends, TRtValue::MakeInt(6), 1, 0, 1); // unchanged
    EXPECT_EQ(sent(), std::vector<std::string>{"6"});
    FreeQueues();
}

TEST_F(ValueSetterTest, FhtModeVariableAsksForOutput) {
    TRtObject& fht = AddValueObject("FHT", VT::rvDouble, 10020);
    TRtDevice& device = AddDevice(fht);
    TRtVariable& mode = AddVar("Modus", TRtValue::MakeInt(0), &fht, 152);
    TRtVariable& other = AddVar("Anders", TRtValue::MakeInt(0), &fht, 152);
    // Both variables carry the same flags, 152 = 128 + 16 + 8. Only the index kept in the device
    // record tells the mode variable apart, so bit 4 of ChangeFlags must follow that index and not
    // the flags.
    AttachRecord<TRtFhtData>(device).ModeVar = IndexOf(mode);
    AllocLists();
    SetVarValue(&other, TRtValue::MakeInt(1), 1, 0, 1);
    EXPECT_EQ(fht.ChangeFlags & 4, 0);
    SetVarValue(&mode, TRtValue::MakeInt(2), 1, 0, 1);
    EXPECT_EQ(fht.ChangeFlags & 4, 4);
    EXPECT_TRUE(fht.OutputPending);
}

TEST_F(ValueSetterTest, ThermostatKeepsThePreviousSetPoint) {
    TRtObject& room = AddValueObject("Raum", VT::rvDouble, 10012);
    TRtDevice& device = AddDevice(room);
    TRtThermostatData& rec = AttachRecord<TRtThermostatData>(device);
    AllocLists();
    room.ValueVar->Value = TRtValue::MakeDouble(20.5);
    SetVarValue(room.ValueVar, TRtValue::MakeDouble(22.0), 2, 0, 2);
    // The record receives the value from before the write, so the setter has to save it before it
    // stores the new 22.0.
    EXPECT_EQ(rec.LastSentSetPoint, 20.5);
}

TEST_F(ValueSetterTest, TextObjectsWithHcBit3AlwaysAskForOutput) {
    TRtObject& display = AddValueObject("Anzeige", VT::rvText);
    display.HC = 8;
    // The old text equals the one written below, so the output request cannot come from a change
    // of value.
    display.ValueVar->Value = Text("gleich");
    AllocLists();
    SetVarValue(display.ValueVar, Text("gleich"), 1, 0, 1);
    EXPECT_TRUE(display.OutputPending);
    EXPECT_TRUE(InChangedList(display, 1));
}

TEST_F(ValueSetterTest, HistoryLevelObject) {
    ScopedUtcClock clock(UtcSeconds(2020, 3, 7, 13, 5, 9));
    TRtObject& level = AddValueObject("HistLevel", VT::rvInt);
    // Once an object is registered in this role, its value sets the history level, and this test
    // never touches HistoryLevel itself.
    SpecialObjects.Set(SpecialObject::HistoryLevel, level.Index);
    TRtObject& plain = AddValueObject("Plain", VT::rvInt);
    TRtObject& quiet = AddValueObject("Quiet", VT::rvInt);
    quiet.IN = 2;
    TRtObject& withDevice = AddValueObject("Device", VT::rvInt);
    AddDevice(withDevice);
    TRtObject& wanted = AddValueObject("Wanted", VT::rvInt);
    wanted.HI = 1;
    AllocLists();
    struct {
        int level;
        // Each lower level records less: 3 takes plain objects too, 2 needs a device or the
        // object's own wish, 1 only the wish, and 0 nothing. Quiet is missing even at level 3.
        const char* recorded;
    } const cases[] = {{3, "Plain,Device,Wanted"}, {2, "Device,Wanted"}, {1, "Wanted"}, {0, ""}};
    for (const auto& c : cases) {
        level.ValueVar->Value = TRtValue::MakeInt(c.level);
        std::string names;
        for (TRtObject* o : {&plain, &quiet, &withDevice, &wanted}) {
            const std::size_t before = History().size();
            // Adding 10 makes each write a real change, so a missing history line can only be due
            // to the level or the object's settings.
            SetVarValue(o->ValueVar, TRtValue::MakeInt(o->ValueVar->Value.Int() + 10), 1, 0, 1);
            if (History().size() > before) names += (names.empty() ? "" : ",") + o->Name;
        }
        EXPECT_EQ(names, c.recorded) << "level " << c.level;
    }
}

TEST_F(ValueSetterTest, ExecutionQueue) {
    TRtObject& a = AddValueObject("A", VT::rvInt);
    TRtObject& b = AddValueObject("B", VT::rvInt);
    AllocLists();
    EXPECT_TRUE(QueueObjectProgram(a.Index, 1));
    EXPECT_TRUE(QueueObjectProgram(a.Index, 1)); // already queued
    EXPECT_TRUE(QueueObjectProgram(b.Index, 1));
    // With two objects in the table, index 7 names none and is refused.
    EXPECT_FALSE(QueueObjectProgram(7, 1));
    EXPECT_EQ(QueuedPrograms(), (std::vector<int>{a.Index, b.Index}));

    b.Resume = true;
    // The second argument chooses between continuing and restarting: 0 leaves Resume as it is, 1
    // clears it, even though the object is already queued.
    EXPECT_TRUE(QueueObjectProgram(b.Index, 0)); // resume stays
    EXPECT_TRUE(b.Resume);
    EXPECT_TRUE(QueueObjectProgram(b.Index, 1)); // restart from the beginning
    EXPECT_FALSE(b.Resume);

    // Draining moves the queued indexes to RunList in their order and clears the Queued flags, so
    // the objects can be queued again. With nothing queued it returns false.
    ASSERT_TRUE(DrainExecQueue());
    EXPECT_EQ(ExecQueue.RunList, (std::vector<int>{a.Index, b.Index}));
    EXPECT_FALSE(a.Queued);
    EXPECT_FALSE(DrainExecQueue());

    // Busy held by another thread: the caller gives up rather than write.
    ASSERT_TRUE(ExecQueue.TryTake());
    // The drain above cleared a.Queued, so this call really needs the queue and cannot succeed
    // early as already queued.
    EXPECT_FALSE(QueueObjectProgram(a.Index, 1));
    ExecQueue.Release();
    EXPECT_TRUE(QueueObjectProgram(a.Index, 1));
}

TEST_F(ValueSetterTest, ChangedListHoldsEachObjectOnce) {
    TRtObject& a = AddValueObject("A", VT::rvInt);
    TRtObject& b = AddValueObject("B", VT::rvInt);
    AllocLists();
    EXPECT_TRUE(MarkObjectChanged(2, &a, 0, 1));
    EXPECT_TRUE(MarkObjectChanged(1, &a, 0, 2));
    // The second mark adds no entry, it only joins its bit to the first: 1 and 2 give the 3
    // checked below.
    EXPECT_EQ(ChangedList.Last, 0);
    EXPECT_EQ(a.ChangeFlags, 3);
    EXPECT_TRUE(MarkObjectChanged(1, &b, 0, 0));
    // A last argument of 0 puts the object in the list without flagging its value as changed.
    EXPECT_FALSE(b.ValueChanged);
    EXPECT_EQ(ChangedObjectCount, 2);
    // Without its flag, b looks unlisted although its entry is still there. Adding it again would
    // need a third place in a list for two objects, so the call must refuse instead of writing
    // past the end.
    b.InList = false; // a stale list: full at the object count
    EXPECT_FALSE(MarkObjectChanged(1, &b, 0, 1));
    EXPECT_FALSE(MarkObjectChanged(1, nullptr, 0, 1));
}

// Values set from several threads at once: every write lands, the changed
// list and the execution queue stay consistent.
TEST_F(ValueSetterTest, ConcurrentWriters) {
    constexpr int kObjects = 64;
    // Bit 2 makes the client writes below queue programs, which gives the draining thread
    // something to compete for.
    for (int i = 0; i < kObjects; ++i)
        AddValueObject("O" + std::to_string(i), VT::rvInt).ExecBits = 4;
    AllocLists();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Thread t takes the objects t, t + 4, t + 8 and so on, so each object has a single
            // writer and must end at 49, the value of the last round.
            for (int round = 0; round < 50; ++round)
                for (int i = t; i < kObjects; i += 4)
                    SetVarValue(ObjTable[static_cast<std::size_t>(i)]->ValueVar, TRtValue::MakeInt(round), 11,
                                0, 11);
        });
    std::thread drainer([] {
        for (int i = 0; i < 200; ++i)
            DrainExecQueue();
    });
    for (auto& th : threads)
        th.join();
    drainer.join();
    // Nothing empties the changed list during the test, so 64 objects entered once each leave the
    // last position at 63, however the threads interleave.
    EXPECT_EQ(ChangedList.Last, kObjects - 1);
    for (int i = 0; i < kObjects; ++i)
        EXPECT_EQ(ObjTable[static_cast<std::size_t>(i)]->ValueVar->Value.Int(), 49);
}

} // namespace
