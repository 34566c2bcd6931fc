// The engine's object definitions and pushed changes as the client reads them,
// the values it sends back and the choice and arrangement of the controls.

#include "client/model/ChangeList.h"
#include "client/model/ClientViewRules.h"
#include "client/model/ObjectDefinitions.h"
#include "client/model/ValueTexts.h"

#include <gtest/gtest.h>

namespace lumara {

namespace {

// Feeds literal engine texts and hand-built objects to the client's reading, applying, sending and
// arranging functions, then compares the resulting fields. Tests share no state: they build their
// own object list or objects, and where one list goes through several reads, the later checks rest
// on what the earlier reads left in it. Two helpers carry the setup: one hands out the single
// object a reply should have produced, the other makes a bare object whose value parts follow from
// its device code. A change to a reply's field order shows up here first, because the replies are
// written out field by field.
TPSObj& Only(PSObjList& list) {
    EXPECT_EQ(list.size(), 1u);
    return *list.front();
}

TEST(ObjectDefinitions, ReadsTheEnginesReplyWithoutSeparatorsBetweenRecords) {
    PSObjList list;
    // Each record brings its own opening bracket, and the one surplus closing bracket at the end
    // closes the view. So a view without objects is just its name, "=" and "]", as the Keller case
    // further down has it.
    const QString reply = QStringLiteral(
        "Wohnen=[0&Licht& &S&0&0&0&0&1&0;0&2&1&TI=[L;1Z:aus;2Z:an;]&PL=[Wohnen;A;10;20;90;40]&VI=[A;Q]]"
        "[1&Temperatur&Temp&N&2&0&0&0&0&0;0&4&21.5&OU=[°C]&PL=[Wohnen;A;10;60;90;40]&VI=[A;P;0;VF=0]&MI=5&MA=0]]");
    const ObjectDefinitionsResult r = ReadObjectDefinitions(list, reply, QStringLiteral("Wohnen"), 1, 0);
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run when
    // records are missing.
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(list.size(), 2u);
    const TPSObj& licht = *list[0];
    EXPECT_EQ(licht.ObjNam, u"Licht");
    EXPECT_EQ(licht.ObjKind, u'S');
    EXPECT_FALSE(licht.Unvisible); // field 8: 1 shown
    EXPECT_EQ(licht.ValType, TValueType::TypeUser);
    EXPECT_EQ(licht.ValDataList[0].Value.asInt, 1);
    // The text between the brackets of TI=[...] is kept without its last semicolon.
    EXPECT_EQ(licht.TypInfo, u"L;1Z:aus;2Z:an");
    ASSERT_EQ(licht.Views.size(), 2u); // entry 0 kept for the all-objects view
    EXPECT_EQ(licht.Views[1].Name, u"Wohnen");
    // PL=[Wohnen;A;10;20;90;40] names the view and the layout first, so the left edge is the third
    // part and the width the fifth.
    EXPECT_EQ(licht.Views[1].Left, 10);
    EXPECT_EQ(licht.Views[1].Width, 90);
    const TPSObj& temp = *list[1];
    EXPECT_TRUE(temp.Unvisible);
    EXPECT_DOUBLE_EQ(temp.ValDataList[0].Value.asDouble, 21.5);
    EXPECT_EQ(temp.OUnit, u"°C");
    EXPECT_EQ(temp.Format, 2);
    EXPECT_EQ(temp.minVal, 5);
    // MI=5 with MA=0 has to come out as 105, a hundred above the minimum: a maximum of 0 below the
    // minimum is not taken as it stands.
    EXPECT_EQ(temp.maxVal, 105);
    ASSERT_EQ(temp.VisuForm.size(), 1u);
    // From VI=[A;P;0;VF=0]: the third part is the index of the value shown. The form hides its
    // value yet still takes input, so the two flags have to stay independent.
    EXPECT_EQ(temp.VisuForm[0].OutValIdx, 0);
    EXPECT_TRUE(temp.VisuForm[0].NoValue);
    EXPECT_FALSE(temp.VisuForm[0].NoInput);
}

// The range a typed value must keep: the engine's minimum and maximum, from 0 for
// the level kinds; none while the maximum says "no range".
TEST(InputRange, FromTheObjectsMinimumAndMaximum) {
    struct Row {
        double minVal, maxVal;
        int valCode;
        std::optional<std::pair<double, double>> range;
    };
    // Value codes 40 and 40005 start at 0 whatever the object's minimum says (1 and 2 here), while
    // code 10000 keeps its -20. The last rows fix the border of "no range": 99999999 gives none,
    // 99999998 is still a real maximum.
    const std::vector<Row> rows = {
        {6, 30, 0, std::pair(6.0, 30.0)},       {-20, 50, 10000, std::pair(-20.0, 50.0)},
        {1, 15, 40, std::pair(0.0, 15.0)},      {2, 9, 40005, std::pair(0.0, 9.0)},
        {0, 999999999, 0, std::nullopt},        {0, 99999999, 0, std::nullopt},
        {5, 99999998, 0, std::pair(5.0, 99999998.0)},
    };
    for (const Row& r : rows) {
        TPSObj obj;
        obj.minVal = r.minVal;
        obj.maxVal = r.maxVal;
        // The field is 16 bits wide and unsigned; 40005 fits there but would not fit a signed
        // 16-bit number.
        obj.ValCode = static_cast<std::uint16_t>(r.valCode);
        const std::optional<TValueRange> range = InputRange(obj);
        ASSERT_EQ(range.has_value(), r.range.has_value()) << r.maxVal;
        if (!range) continue;
        EXPECT_EQ(range->minimum, r.range->first);
        EXPECT_EQ(range->maximum, r.range->second);
        // The lower end belongs to the range; a value only 0.01 above the maximum is already
        // outside.
        EXPECT_TRUE(range->contains(r.range->first));
        EXPECT_FALSE(range->contains(r.range->second + 0.01));
    }
}

TEST(ObjectDefinitions, EmptyViewNotFoundAndBadIndex) {
    PSObjList list;
    EXPECT_TRUE(ReadObjectDefinitions(list, QStringLiteral("Keller=]"), QStringLiteral("Keller"), 1, 1).ok);
    // The engine's "View not found" counts as a successful read that adds nothing, just like an
    // empty view.
    EXPECT_TRUE(ReadObjectDefinitions(list, QStringLiteral("View not found"), QStringLiteral("X"), 1, 1).ok);
    EXPECT_TRUE(list.empty());
    // a view whose name holds brackets is read behind its own name
    EXPECT_TRUE(ReadObjectDefinitions(list, QStringLiteral("A]b=[3&X& &N&0&0&0&0&1&0;0&3&7]]"),
                                      QStringLiteral("A]b"), 1, 0)
                    .ok);
    ASSERT_EQ(list.size(), 1u);
    // An index that is no number fails the read and adds no object, so the count stays at the one
    // object read before.
    EXPECT_FALSE(ReadObjectDefinitions(list, QStringLiteral("V=[x&Y& &N&0&0&0&0&1&0;0&3&7]]"), QStringLiteral("V"), 1, 0)
                     .ok);
    EXPECT_EQ(list.size(), 1u);
}

TEST(ObjectDefinitions, HostileRecordsEndAndStayInBounds) {
    const QString cases[] = {
        QStringLiteral("V=[1&A& &N&0&0&0&0&1&0;0&99&1]]"),              // value type out of range
        QStringLiteral("V=[1&A& &N&0&0&1250&0&1&0;0&-3&1%2%3%4%5%6]]"), // more fields than parts
        QStringLiteral("V=[1&A& &N&0&0&0&0&1&0;0&3&1&\"a&b\"&\"c&d]]"),  // quotes around separators
        QStringLiteral("V=[1&A& &N&0&0&0&0&1&0;0&3&1&TI=[unclosed]"),
        QStringLiteral("V=[1&A]"),
        QStringLiteral("V=[[[[]]]]"),
        QStringLiteral("V=]"),
        QStringLiteral("V=[1&A& &N&0&0&0&0&1&0;0&3&1&ZZ"),
    };
    for (const QString& reply : cases) {
        PSObjList list;
        // The result is ignored on purpose: some of these replies may read and others may fail.
        // What counts is that the call returns and that no object keeps a value type above 8, even
        // from a type field of 99.
        ReadObjectDefinitions(list, reply, QStringLiteral("V"), 1, 0);
        for (const auto& obj : list)
            EXPECT_LE(static_cast<int>(obj->ValType), 8) << reply.toStdString();
    }
}

TEST(ObjectDefinitions, SecondLoadAddsPlacesOnly) {
    PSObjList list;
    ReadObjectDefinitions(list, QStringLiteral("A=[4&Lampe&Eins&N&0&0&0&0&1&0;0&3&1&MI=1&PL=[A;X;1;2;3;4]&VI=[X;P]]"),
                          QStringLiteral("A"), 1, 0);
    // The same object index 4 arrives again through another view. Its name and minimum stay from
    // the first load, while the value moves from 1 to 7.
    ReadObjectDefinitions(list,
                          QStringLiteral("B=[4&Anders&Zwei&N&0&0&0&0&1&0;0&3&7&MI=9&PL=[B;Y;5;6;7;8]&PL=[A;Z;0;0;0;0]"
                                         "&VI=[Y;G]&VI=[X;Q]]"),
                          QStringLiteral("B"), 1, 1);
    TPSObj& obj = Only(list);
    EXPECT_EQ(obj.ObjNam, u"Lampe");
    EXPECT_EQ(obj.minVal, 1);
    EXPECT_EQ(obj.ValDataList[0].Value.asInt, 7);
    // Entry 0, A and B. The second PL for A adds no further entry, since A already has its place.
    ASSERT_EQ(obj.Views.size(), 3u);
    EXPECT_EQ(obj.Views[2].Name, u"B");
    // Layout X keeps its first form P although the second reply says Q; only the new layout Y is
    // added.
    ASSERT_EQ(obj.VisuForm.size(), 2u);
    EXPECT_EQ(obj.VisuForm[0].VisuType, u'P');
}

TEST(ObjectDefinitions, NoInputBitAndAllObjectsPlace) {
    PSObjList list;
    // The 256 in "0;256" is the bit that bars input; the first test has "0;0" there and its form
    // takes input. The last argument picks the place: 0 filled Views[1], 1 filled Views[2], and -1
    // fills entry 0, the all-objects view.
    ReadObjectDefinitions(list, QStringLiteral("ALL=[2&A& &N&0&0&0&0&1&0;256&3&1&VI=[X;P;0]]"), QStringLiteral("ALL"), 2, -1);
    TPSObj& obj = Only(list);
    ASSERT_EQ(obj.VisuForm.size(), 1u);
    EXPECT_TRUE(obj.VisuForm[0].NoInput);
    ASSERT_EQ(obj.Views.size(), 1u);
    EXPECT_EQ(obj.Views[0].Name, u"Alle Objekte");
}

TEST(ObjectDefinitions, StringValuesAndDecimalMarks) {
    struct Case {
        QString valueField;
        int type;
        QString text;
        double number;
    } cases[] = {{QStringLiteral("'Hallo'"), 5, QStringLiteral("Hallo"), 0},
                 {QStringLiteral("Hallo"), 5, QString(), 0},
                 {QStringLiteral("21.5"), 4, {}, 21.5},
                 {QStringLiteral("21,5"), 4, {}, 21.5},
                 {QStringLiteral("x"), 4, {}, 0},
                 {QStringLiteral("1,5e2"), 4, {}, 150},
                 {QStringLiteral("nan"), 4, {}, 0},
                 {QStringLiteral("-inf"), 4, {}, 0}};
    for (const Case& c : cases) {
        PSObjList list;
        // The type goes in first and the value text last, so nothing inside the value text is
        // searched for place markers.
        ReadObjectDefinitions(list, QStringLiteral("V=[1&A& &N&0&0&0&0&1&0;0&%1&%2]]").arg(c.type).arg(c.valueField),
                              QStringLiteral("V"), 1, 0);
        const TPSObj& obj = Only(list);
        // A string value counts only in single quotes: 'Hallo' reads as Hallo, the bare word as
        // empty. Numbers take a point or a comma, so "1,5e2" is 150, and "nan", "-inf" or "x"
        // leave 0.
        EXPECT_EQ(obj.ValDataList[0].Value.asString, c.text) << c.valueField.toStdString();
        EXPECT_DOUBLE_EQ(obj.ValDataList[0].Value.asDouble, c.number) << c.valueField.toStdString();
    }
}

TEST(ObjectDefinitions, ListRecordRowsAndBounds) {
    PSObjList list;
    const QString bell = QString(QChar(7));
    // A list row reads (object index;number of parts;part=type...), with the bell character ending
    // a part. The second row asks for parts 0 and 9 of object 1, the third for a part named "x".
    const QString reply = QStringLiteral("Liste=[0&Licht& &S&0&0&0&0&1&0;0&2&1&TI=[L;1Z:aus;2Z:an;]]"
                                         "[1&Temp& &N&1&0&10011&0&1&0;0&4&30&MI=0]"
                                         "[LI=[2&Wert&100;80&Name;Wert&3&(0;1;0=2[L;1Z:aus;2Z:an;]") +
                          bell + QStringLiteral(")&(1;2;0=4") + bell + QStringLiteral("9=3") + bell +
                          QStringLiteral(")&(1;1;x=3") + bell + QStringLiteral(")]]]");
    const ObjectDefinitionsResult r = ReadObjectDefinitions(list, reply, QStringLiteral("Liste"), 1, 2);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.list.used);
    // A bad row sets the error flag but does not discard the list: the read stays ok and the three
    // rows remain.
    EXPECT_TRUE(r.list.error); // the third row's part number is no integer
    ASSERT_TRUE(r.list.list);
    const TListInfoView& l = *r.list.list;
    EXPECT_EQ(l.ColCount, 2);
    EXPECT_EQ(l.Height, 160);
    ASSERT_EQ(l.ObjectList.size(), 3u);
    EXPECT_EQ(l.ObjectList[0].Vars, std::vector<int>({0}));
    EXPECT_EQ(l.ObjectList[1].Vars, std::vector<int>({0, 9})); // part 9 is outside the parts: an empty cell
    EXPECT_EQ(ListCellText(*list[1], 9), QString());
    // A part's own type text holds "@" where the reply had ";" and keeps the closing bracket,
    // unlike the object's TypInfo. Code that reads both has to know the difference.
    EXPECT_EQ(list[0]->ValDataList[0].TypInfo, u"L@1Z:aus@2Z:an@]");
    // Values count from 0 and state keys from 1, so the value 1 picks "2Z:an".
    EXPECT_EQ(ListCellText(*list[0], 0), u"an");
    // a row of an object the client does not know stays and reads nothing
    PSObjList partly;
    // replace() changes the string it is called on, so it works on a copy; the reply itself is
    // read once more below.
    const ObjectDefinitionsResult p =
        ReadObjectDefinitions(partly, QString(reply).replace(QStringLiteral("[0&Licht"), QStringLiteral("[7&Licht")),
                              QStringLiteral("Liste"), 1, 2);
    ASSERT_TRUE(p.list.list);
    EXPECT_EQ(p.list.list->ObjectList[0].Vars, std::vector<int>({0}));
    // a list record of another view is not taken
    PSObjList other;
    // The record's first field, 2, has to equal the view index passed in; here that is 1.
    EXPECT_FALSE(ReadObjectDefinitions(other, reply, QStringLiteral("Liste"), 1, 1).list.used);
}

TEST(PopField, QuotesAndEnds) {
    QString text = QStringLiteral("a&b");
    // PopField cuts the field off the front of the text it is given. The last field needs no
    // separator behind it and leaves the text empty, which is how a caller's loop ends.
    EXPECT_EQ(PopField(text, u'&'), u"a");
    EXPECT_EQ(text, u"b");
    EXPECT_EQ(PopField(text, u'&'), u"b");
    EXPECT_TRUE(text.isEmpty());
    text = QStringLiteral("x\"a&b\"&c");
    // A separator between double quotes does not end the field, and the quotes stay in the result.
    EXPECT_EQ(PopField(text, u'&'), u"x\"a&b\"");
    EXPECT_EQ(text, u"c");
    text = QStringLiteral("x\"a&b");
    EXPECT_EQ(PopField(text, u'&'), QString());
    EXPECT_EQ(text, u"x\"a&b"); // every separator quoted: the caller must stop
}

// Builds an object with the value parts its device code calls for. A given type replaces that of
// part 0 only; None leaves the type MakeValueParts chose. ValType is not set, so the functions
// tested with it have to work from the parts.
TPSObj Device(int devCode, TValueType type0 = TValueType::None) {
    TPSObj obj;
    obj.DevCode = static_cast<std::uint16_t>(devCode);
    obj.ValDataList = MakeValueParts(devCode);
    if (type0 != TValueType::None) obj.ValDataList[0].OrgType = type0;
    return obj;
}

TEST(ApplyValueText, ByDeviceCode) {
    struct Case {
        int devCode;
        TValueType type0;
        QString text;
        bool ok;
        std::vector<double> parts; // expected parts 0.. (int or double by type)
    } cases[] = {
        {1301, TValueType::TypeInt, QStringLiteral("0x64,0x32"), true, {50, 25}},
        {1301, TValueType::TypeInt, QStringLiteral("40,7"), true, {40, 7}},
        {1301, TValueType::TypeInt, QStringLiteral("x,7"), false, {0, 0}},
        {1250, TValueType::TypeUser, QStringLiteral("\"1%80\""), true, {1, 80}},
        {10010, TValueType::TypeDouble, QStringLiteral("21.5%40"), false, {0, 0, 0}},
        {10010, TValueType::TypeDouble, QStringLiteral("21.5%40%19,5"), true, {21.5, 40, 19.5}},
        {10020, TValueType::TypeDouble, QStringLiteral("21.5%20.0%x%2%1"), true, {21.5, 20, 0, 2, 1}},
        {0, TValueType::TypeDouble, QStringLiteral("21.5"), true, {21.5}},
        {0, TValueType::TypeDouble, QStringLiteral("21,5"), true, {21.5}},
        {0, TValueType::TypeInt, QStringLiteral("abc"), false, {0}},
        {0, TValueType::TypeDouble, QStringLiteral("nan"), false, {0}},
        {0, TValueType::TypeDouble, QStringLiteral("inf"), false, {0}},
        {0, TValueType::TypeDouble, QStringLiteral("1.2.3"), false, {0}},
    };
    // Device 1301 halves hexadecimal numbers, 0x64 (100) becoming 50, but takes decimal ones as
    // they are. A refused text changes no part: "x,7" does not store the 7, and "21.5%40" is one
    // part short for 10010. Device 10020 is lenient, its unreadable third part simply staying 0.
    for (const Case& c : cases) {
        TPSObj obj = Device(c.devCode, c.type0);
        EXPECT_EQ(ApplyValueText(obj, c.text), c.ok) << c.devCode << " " << c.text.toStdString();
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            const TValData& p = obj.ValDataList[i];
            // The part's own type tells which member holds its number; reading the other one would
            // compare an unset value.
            const double got = p.OrgType == TValueType::TypeDouble ? p.Value.asDouble : p.Value.asInt;
            EXPECT_DOUBLE_EQ(got, c.parts[i]) << c.devCode << " " << c.text.toStdString() << " part " << i;
        }
    }
}

TEST(ChangeList, VisibilityStatesAndInstructions) {
    TPSObj obj = Device(0, TValueType::TypeInt);
    // The sense is reversed: VI=0 sets Unvisible, VI=1 clears it.
    ApplyVisibility(obj, QStringLiteral("VI=0"));
    EXPECT_TRUE(obj.Unvisible);
    ApplyVisibility(obj, QStringLiteral("VI=1"));
    EXPECT_FALSE(obj.Unvisible);
    // An unreadable number or another instruction's key is refused and leaves the state as it was,
    // 0 here and 3 below.
    EXPECT_FALSE(ApplyDevState(obj, QStringLiteral("DS=x")));
    EXPECT_EQ(obj.DevState, 0);
    EXPECT_TRUE(ApplyDevState(obj, QStringLiteral("DS=3")));
    EXPECT_EQ(obj.DevState, 3);
    EXPECT_FALSE(ApplyDevState(obj, QStringLiteral("VI=1")));
    EXPECT_EQ(obj.DevState, 3);
    // The key comes back with its "=", the value without it; an unknown instruction gives an empty
    // key.
    EXPECT_EQ(FindInstruction(QStringLiteral("SA=Hallo Welt")).key, u"SA=");
    EXPECT_EQ(FindInstruction(QStringLiteral("PL=/tmp/a.wav")).value, u"/tmp/a.wav");
    EXPECT_TRUE(FindInstruction(QStringLiteral("XX=1")).key.isEmpty());
}

// A change the library hands over as a record: the kind letter, the payload cut
// at 2048 characters with its letter; an empty text is no change.
TEST(ChangeList, ARecordReadsAsKindAndPayload) {
    const QChar bell(7);
    const struct {
        QString text;
        QChar kind;
        QString payload;
    } cases[] = {
        {QStringLiteral("D21.5"), u'D', QStringLiteral("21.5")},
        {QStringLiteral("VVI=0"), u'V', QStringLiteral("VI=0")},
        {QStringLiteral("ISW=x"), u'I', QStringLiteral("SW=x")},
        {QStringLiteral("IE"), u'I', QStringLiteral("E")},
        {QStringLiteral("I"), u'I', QString()},
        {QStringLiteral("D1") + bell + QStringLiteral("5=D2"), u'D',
         QStringLiteral("1") + bell + QStringLiteral("5=D2")},
        {QStringLiteral("D") + QString(3000, u'x'), u'D', QString(2047, u'x')},
    };
    for (const auto& c : cases) {
        // The negative index must pass through unchanged. A payload with a bell in it stays in one
        // piece here, and 3000 characters behind the letter shrink to 2047.
        const auto record = ReadPushedChange(-7, c.text);
        ASSERT_TRUE(record.has_value()) << c.text.left(8).toStdString();
        EXPECT_EQ(record->index, -7);
        EXPECT_EQ(record->kind, c.kind) << c.text.left(8).toStdString();
        EXPECT_EQ(record->payload, c.payload) << c.text.left(8).toStdString();
    }
    EXPECT_FALSE(ReadPushedChange(-7, QString()).has_value());
}

TEST(ChangeList, StartProgramSplitsWordsWithoutAShell) {
    // Commas part the program, its arguments and the folder, and blanks around them fall away. The
    // arguments split at blanks only, so "$(touch pwned)" becomes two plain words and nothing is
    // expanded.
    const ProgramStart s = ParseStartProgram(QStringLiteral(" /bin/helper , a $(touch pwned) b , /tmp/work "));
    EXPECT_EQ(s.program, u"/bin/helper");
    EXPECT_EQ(s.arguments, QStringList({QStringLiteral("a"), QStringLiteral("$(touch"), QStringLiteral("pwned)"),
                                        QStringLiteral("b")}));
    EXPECT_EQ(s.folder, u"/tmp/work");
    // With an empty middle part no folder is taken, although a word follows the second comma.
    EXPECT_TRUE(ParseStartProgram(QStringLiteral("p,,x")).folder.isEmpty());
}

TEST(SendValueText, ByDeviceCodeWithAPoint) {
    TPSObj dimmer = Device(1250);
    dimmer.ValDataList[0].Value.asInt = 1;
    dimmer.ValDataList[1].Value.asInt = 80;
    EXPECT_EQ(SendValueText(dimmer), u"1%80");
    TPSObj number = Device(0, TValueType::TypeDouble);
    // Format is the number of decimals sent, hence "21.50" with a point and a trailing zero.
    number.Format = 2;
    number.ValDataList[0].Value.asDouble = 21.5;
    EXPECT_EQ(SendValueText(number), u"21.50");
    TPSObj shutter = Device(1301, TValueType::TypeInt);
    shutter.ValDataList[0].Value.asInt = 30;
    shutter.ValDataList[1].Value.asInt = 5;
    // Parts are sent joined by "%", also for device 1301, whose incoming text separates them by a
    // comma.
    EXPECT_EQ(SendValueText(shutter), u"30%5");
    TPSObj state = Device(0, TValueType::TypeUser);
    state.TypInfo = QStringLiteral("1Z:aus;2Z:an");
    state.ValDataList[0].Value.asInt = 1;
    // A state goes out as its number, not as its text "an".
    EXPECT_EQ(SendValueText(state), u"1");
}

TEST(ViewRules, KindChoice) {
    // Sets the type on the object and on its first part alike, so a choice by either one sees the
    // same type.
    auto obj = [](int devCode, TValueType type, QChar kind = u'N') {
        TPSObj o;
        o.DevCode = static_cast<std::uint16_t>(devCode);
        o.ValType = type;
        o.ObjKind = kind;
        o.ValDataList = MakeValueParts(devCode);
        o.ValDataList[0].OrgType = type;
        return o;
    };
    TVisuForm gaugeForm;
    gaugeForm.OutKindNumIdx = 1;
    TVisuForm dimmerForm;
    dimmerForm.OutKindNumIdx = 3;
    TVisuForm formZero;
    formZero.OutForm = 0;
    // Copied after OutForm was set, so the two forms differ only in the picture text, which alone
    // turns Q into I.
    TVisuForm withPictures = formZero;
    withPictures.TypInfoB = QStringLiteral("1B:Pa.png");
    struct Case {
        TPSObj o;
        const TVisuForm* layout;
        QChar letter;
    } cases[] = {
        {obj(1350, TValueType::TypeInt), nullptr, u'R'},
        {obj(1350, TValueType::TypeInt), &gaugeForm, u'G'},
        {obj(10020, TValueType::TypeDouble), &dimmerForm, u'Y'},
        {obj(10020, TValueType::TypeDouble), &gaugeForm, u'G'},
        {obj(1301, TValueType::TypeInt), nullptr, u'J'},
        {obj(1301, TValueType::TypeInt), &gaugeForm, u'J'},
        {obj(1410, TValueType::TypeDouble), nullptr, u'C'},
        {obj(0, TValueType::TypeUser, u'U'), &formZero, u'Q'},
        {obj(0, TValueType::TypeUser, u'U'), &withPictures, u'I'},
        {obj(0, TValueType::None, u'U'), nullptr, u' '},
        {obj(0, TValueType::TypeString, u'S'), nullptr, u'P'},
        {obj(1250, TValueType::TypeUser), nullptr, u'D'},
    };
    // A gauge form turns 1350 and 10020 into G, but 1301 stays J with or without it. A kind U
    // object without a value type gets a blank letter.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseVisuType(c.o, c.layout, false), c.letter) << c.o.DevCode;
}

TEST(ViewRules, AutoArrangement) {
    // The wanted 150 grows to columns of 180. Three of them fit into 700 (540, a fourth would need
    // 720), and 10 objects over 3 columns round up to 4 rows.
    const AutoArrangement a = ArrangeAutoColumns(700, 150, 10);
    EXPECT_EQ(a.columnWidth, 180);
    EXPECT_EQ(a.columns, 3);
    EXPECT_EQ(a.rowsPerColumn, 4);
    // One column remains even when the width of 100 cannot hold it, so a division by the column
    // count has no zero to meet.
    EXPECT_EQ(ArrangeAutoColumns(100, 500, 3).columns, 1);
}

} // namespace

} // namespace lumara
