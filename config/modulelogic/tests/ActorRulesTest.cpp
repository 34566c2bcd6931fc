// The actor editor's rules: value choices by ValCode, the climate actuator
// lists, the climate link of a channel and the channel suffix of an address change.

#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/modulelogic/ActorRules.h"

#include <gtest/gtest.h>

#include <memory>

namespace quintor {

using namespace actorrules;

namespace {

// Builds a free-standing object without a ProjectModel. The default text has four numbered states,
// so a dropped third state shows as a count of 3 and a missing "halb".
std::unique_ptr<TPSObj> object(int valCode, int devCode = 1, const char* typInfo = "1Z:aus;2Z:ein;3Z:halb;4Z:voll") {
    auto obj = std::make_unique<TPSObj>();
    obj->ValCode = valCode;
    obj->DevCode = devCode;
    obj->TypInfo = QString::fromUtf8(typInfo);
    return obj;
}

// Each row gives the expected count with the first and last choice, which pins both ends of a
// range. The temperature rows run from 6,0 to 30,0 in steps of 0,5, which makes 24 / 0,5 + 1 = 49
// entries; the percentage-like rows hold 0 to 100, so 101.
TEST(ActorRules, ValueChoicesByValCode) {
    const struct {
        int valCode;
        int devCode;
        int count;
        const char* first;
        const char* last;
    } cases[] = {
        {6, 1190, 4, "aus", "voll"},      // 6 keeps the third state even for 1190
        {1, 1190, 3, "aus", "voll"},      // others leave it out for 1190
        {1, 1, 4, "aus", "voll"},
        {31, 1, 101, "0", "100"},
        {32, 1, 101, "0", "100"},
        {10000, 1, 49, "6,0", "30,0"},
        {10201, 1, 49, "6,0", "30,0"},
        {10202, 1, 4, "aus", "voll"},     // past the temperature range
        {40000, 1, 4, "aus", "voll"},
        {40003, 1, 4, "0", "3"},
    };
    for (const auto& c : cases) {
        const QStringList values = ValueChoices(*object(c.valCode, c.devCode), u',');
        // Has to stop the test on a wrong count, because front() and back() below must not be
        // called on an empty list.
        ASSERT_EQ(values.size(), c.count) << c.valCode << '/' << c.devCode;
        EXPECT_EQ(values.front(), QString::fromUtf8(c.first)) << c.valCode;
        EXPECT_EQ(values.back(), QString::fromUtf8(c.last)) << c.valCode;
    }
    const QStringList temperatures = ValueChoices(*object(10000), u',');
    EXPECT_EQ(temperatures.at(1), QStringLiteral("6,5"));
    // With "halb" left out for 1190, "voll" moves up from index 3 to index 2.
    EXPECT_EQ(ValueChoices(*object(1, 1190), u',').at(2), QStringLiteral("voll"));
    // The numbering has a gap: there is no "2Z:", and the "3Z:" entry behind it is not offered, so
    // one choice remains.
    EXPECT_EQ(ValueChoices(*object(1, 1, "1Z:aus;3Z:x"), u',').size(), 1);
    EXPECT_EQ(ValueHeader(*object(40003)), QStringLiteral("Wert"));
    EXPECT_EQ(ValueHeader(*object(40000)), QString());
}

// Of the six objects two qualify. Each of the others differs from them in what should exclude it:
// three states, HdwTyp 0, InternObj 1, or ObjArt 'N' without any states.
TEST(ActorRules, ClimateActorsAreSwitchesWithTwoStates) {
    ProjectModel m;
    const auto add = [&](const char* name, QChar art, const char* typInfo, int hdwTyp, int intern) {
        PPSObj obj = CreateObj(m, QString::fromUtf8(name), true, false);
        obj->ObjArt = art;
        obj->TypInfo = QString::fromUtf8(typInfo);
        obj->HdwTyp = hdwTyp;
        obj->InternObj = std::uint8_t(intern);
        return obj;
    };
    PPSObj pump = add("Pumpe", u'U', "1Z:aus;2Z:ein", 1, 0);
    PPSObj three = add("Dreistufig", u'U', "1Z:aus;2Z:halb;3Z:ein", 1, 0);
    add("Virtuell", u'U', "1Z:aus;2Z:ein", 0, 0);
    add("Intern", u'U', "1Z:aus;2Z:ein", 1, 1);
    add("Zahl", u'N', "", 1, 0);
    add("Kuehler", u'U', "1Z:aus;2Z:ein", 1, 0);
    // The list opens with an empty entry, the choice of no actuator, and keeps the order of
    // creation: Pumpe comes before Kuehler.
    EXPECT_EQ(ClimateActorChoices(m), QStringList({QString(), QStringLiteral("Pumpe"), QStringLiteral("Kuehler")}));
    // The test never sets maxVal itself. The values 2 and 3 match the number of states in TypInfo,
    // and the rejected three-state object has its value too.
    EXPECT_EQ(pump->maxVal, 2.0);
    EXPECT_EQ(three->maxVal, 3.0);
}

// The text holds four fields: heating actuator and profile, then cooling actuator and profile. A
// profile that is no number reads as 0, so "x" comes back as "0" when the link is written again.
TEST(ActorRules, ClimateLinkOfAChannel) {
    const ClimateLink link = ParseClimateLink(QStringLiteral("Pumpe;3;Kuehler;x"));
    EXPECT_EQ(link.heatActor, QStringLiteral("Pumpe"));
    EXPECT_EQ(link.heatProfile, 3);
    EXPECT_EQ(link.coolActor, QStringLiteral("Kuehler"));
    EXPECT_EQ(link.coolProfile, 0);
    EXPECT_EQ(FormatClimateLink(link), QStringLiteral("Pumpe;3;Kuehler;0"));
    const ClimateLink empty = ParseClimateLink(QString());
    EXPECT_TRUE(empty.heatActor.isEmpty());
    EXPECT_EQ(empty.heatProfile, 0);
    EXPECT_EQ(FormatClimateLink(empty), QStringLiteral(";0;;0"));
}

// A suffix already in the address wins and is cut to the colon and three characters. Without a
// colon it is made from the zero-based index plus one, so index 4 gives ":5".
TEST(ActorRules, ChannelSuffixAfterAnAddressChange) {
    EXPECT_EQ(ChannelSuffix(QStringLiteral("KEQ0123456:1"), 0), QStringLiteral(":1"));
    EXPECT_EQ(ChannelSuffix(QStringLiteral("KEQ0123456:12345"), 0), QStringLiteral(":123"));
    EXPECT_EQ(ChannelSuffix(QStringLiteral("KEQ0123456"), 4), QStringLiteral(":5"));
    EXPECT_EQ(ChannelSuffix(QString(), 0), QStringLiteral(":1"));
}

} // namespace

} // namespace quintor
