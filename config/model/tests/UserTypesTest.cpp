/*
 * Checks the texts that describe user-defined types: the state names of a type, the names a user
 * may not choose, and the edits on picture texts. A picture text is the type name followed by keys
 * such as 1B: for state 1, with OZ: as a further key on objects. The editing functions change the
 * string in place, so a table of before and after texts covers them with one loop.
 */
#include "config/model/UserTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace quintor {

using namespace Qt::StringLiterals;

TEST(UserTypes, StateTextHasOneNameKeyPerStateAndAClosingSeparator) {
    // Three names give the keys 1Z to 3Z and a closing semicolon; without states the bare name
    // comes back with no separator.
    EXPECT_EQ(UserTypInfo(u"Markise2"_s, {u"oben"_s, u"halb"_s, u"unten"_s}), u"Markise2;1Z:oben;2Z:halb;3Z:unten;"_s);
    EXPECT_EQ(UserTypInfo(u"Leer"_s, {}), u"Leer"_s);
}

TEST(UserTypes, RefusedNamesIgnoreCase) {
    // Two separate lists are involved: a refused name is rejected in any case, while a name that
    // is merely reserved, like Jalousie, is not refused.
    EXPECT_TRUE(IsRefusedTypeName(u"dimmer"_s));
    EXPECT_TRUE(IsRefusedTypeName(u"MAKRO"_s));
    EXPECT_FALSE(IsRefusedTypeName(u"Jalousie"_s)); // only listed as reserved
    EXPECT_TRUE(ReservedTypeListNames().contains(u"Jalousie"_s));
}

// Each step starts from the text before it and names the text after it.
TEST(UserTypes, PictureTextAfterEachOperation) {
    using Op = std::function<void(QString&)>;
    // The operations take different arguments, so each row wraps its call in a function that
    // receives the text alone.
    struct Row {
        const char* name;
        QString before;
        Op op;
        QString after;
    } rows[] = {
        {"first picture names the type", u""_s, [](QString& t) { SetTypeStatePicture(t, u"Tor"_s, 2, u"RUP_LED2"_s); },
         u"Tor;2B:RUP_LED2"_s},
        {"a new state's picture is appended", u"Tor;2B:RUP_LED2"_s,
         [](QString& t) { SetTypeStatePicture(t, u"Tor"_s, 1, u"Ptor.png"_s); }, u"Tor;2B:RUP_LED2;1B:Ptor.png"_s},
        {"an existing picture is replaced in place", u"Tor;1B:RA;2B:RB"_s,
         [](QString& t) { SetTypeStatePicture(t, u"Tor"_s, 1, u"RC"_s); }, u"Tor;1B:RC;2B:RB"_s},
        {"deleting state 1 keeps the pictures with their states", u"T;1B:RA;3B:RC"_s,
         [](QString& t) { DeleteStateRenumber(t, 1); }, u"T;2B:RC"_s},
        {"deleting a state without picture moves the later ones", u"T;1B:RA;3B:RC"_s,
         [](QString& t) { DeleteStateRenumber(t, 2); }, u"T;1B:RA;2B:RC"_s},
        {"deleting the last picture's state removes the text", u"T;2B:RB"_s,
         [](QString& t) { DeleteStateRenumber(t, 2); }, u""_s},
        {"moving state 2 up touches keys 1 and 2 only", u"T;2B:RB;12B:RL"_s,
         [](QString& t) { SwapStatePictures(t, 2, 1); }, u"T;1B:RB;12B:RL"_s},
        {"moving swaps two pictures", u"T;1B:RA;2B:RB"_s, [](QString& t) { SwapStatePictures(t, 1, 2); },
         u"T;2B:RA;1B:RB"_s},
        {"removing the last picture removes the text", u"T;3B:RC"_s, [](QString& t) { RemoveTypeStatePicture(t, 3); },
         u""_s},
        {"removing one of two", u"T;1B:RA;3B:RC"_s, [](QString& t) { RemoveTypeStatePicture(t, 1); }, u"T;3B:RC"_s},
        {"object picture goes before OZ:", u"Licht;1B:RUP_BulbSa;OZ:1"_s,
         [](QString& t) { SetObjectStatePicture(t, 2, u"RUP_BulbSe"_s); }, u"Licht;1B:RUP_BulbSa;2B:RUP_BulbSe;OZ:1"_s},
        {"object picture into an empty text", u""_s, [](QString& t) { SetObjectStatePicture(t, 1, u"RX"_s); },
         u"1B:RX"_s},
        {"object picture replaced", u"L;1B:RA;OZ:1"_s, [](QString& t) { SetObjectStatePicture(t, 1, u"RB"_s); },
         u"L;1B:RB;OZ:1"_s},
        {"object picture removed, OZ kept", u"L;1B:RA;OZ:1"_s, [](QString& t) { RemoveObjectStatePicture(t, 1); },
         u"L;OZ:1"_s},
    };
    for (const Row& r : rows) {
        // Works on a copy, as the rows are constant and every operation writes into its argument.
        QString text = r.before;
        r.op(text);
        EXPECT_EQ(text, r.after) << r.name;
    }
    // The key 12B: contains 2B:, so a search for state 2 must match whole keys; the next line
    // checks that no picture is found when 12B: stands alone.
    EXPECT_EQ(StatePicture(u"T;2B:RB;12B:RL"_s, 2), u"RB"_s);
    EXPECT_EQ(StatePicture(u"T;12B:RL"_s, 2), u""_s);
    // OZ: is not a picture key, so a text holding nothing else counts as having none.
    EXPECT_FALSE(HasStatePictures(u"T;OZ:1"_s));
}

} // namespace quintor
