/*
 * Checks a list of text keys with attached objects: lookup by key, the position index behind it,
 * and object lifetime. The lookups are repeated after each change to the list, because a removal,
 * insertion or rename can make another entry the first with its key. One test uses the owning form
 * of the list and counts live objects.
 */
#include "config/model/StringList.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Tests hand the list addresses of local items, so the plain form must not delete them.
struct Item {
    int id;
};

TEST(StringList, KeysIgnoreCaseAndTheFirstEntryWins) {
    Item a{1}, b{2}, c{3};
    StringList<Item> list;
    list.add(u"Haus"_s, &a);
    list.add(u"HAUS"_s, &b);
    list.add(u"Garten"_s, &c);
    EXPECT_EQ(list.indexOf(u"haus"_s), 0);
    EXPECT_EQ(list.find(u"hAuS"_s), &a);
    EXPECT_EQ(list.find(u"keller"_s), nullptr);

    // The index follows removals, renames and insertions.
    list.removeAt(0);
    // With entry 0 gone, the duplicate behind it becomes the first match.
    EXPECT_EQ(list.find(u"haus"_s), &b);
    EXPECT_EQ(list.indexOf(u"garten"_s), 1);
    list.insert(0, u"haus"_s, &c);
    EXPECT_EQ(list.find(u"Haus"_s), &c);
    EXPECT_EQ(list.indexOf(u"garten"_s), 2);
    list.setText(0, u"Keller"_s);
    EXPECT_EQ(list.find(u"HAUS"_s), &b);
    EXPECT_EQ(list.indexOf(u"keller"_s), 0);
    list.setText(2, u"haus"_s); // a later entry with the same key does not take over
    EXPECT_EQ(list.indexOf(u"haus"_s), 1);
    EXPECT_EQ(list.texts(), (QStringList{u"Keller"_s, u"HAUS"_s, u"haus"_s}));
    // c now sits at positions 0 and 2; the first one is reported.
    EXPECT_EQ(list.indexOfObject(&c), 0);
}

// Keys are compared in upper case with the German mapping, one character for one:
// umlauts meet their capitals, and ß is not "SS".
TEST(StringList, KeysMeetTheirGermanCapitals) {
    Item street{1}, streets{2}, kitchen{3};
    StringList<Item> list;
    list.add(u"Straße"_s, &street);
    list.add(u"Strasse"_s, &streets);
    list.add(u"Küche"_s, &kitchen);
    const struct {
        QString key;
        Item* found;
    } rows[] = {
        {u"STRAßE"_s, &street}, {u"strasse"_s, &streets}, {u"STRASSE"_s, &streets},
        {u"KÜCHE"_s, &kitchen}, {u"küche"_s, &kitchen},   {u"KUECHE"_s, nullptr},
    };
    for (const auto& row : rows)
        EXPECT_EQ(list.find(row.key), row.found) << row.key.toStdString();
}

TEST(StringList, OwningListsDeleteTheirObjects) {
    // Static, because the member functions of a local struct cannot use an automatic variable of
    // the test.
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    {
        StringList<Counted, true> list;
        list.add(u"a"_s, new Counted);
        list.add(u"b"_s, new Counted);
        list.add(u"c"_s, new Counted);
        list.removeAt(1);
        EXPECT_EQ(alive, 2);
        // Taking an object out hands it to the caller, so the count stays at 2 until the delete
        // below.
        Counted* kept = list.takeAt(0);
        EXPECT_EQ(alive, 2);
        delete kept;
        // Replacing deletes the old object: one is left after the delete, the new one makes two,
        // and the replaced one goes.
        list.setObject(0, new Counted);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringList, LookupsAmongManyEntries) {
    TextList list;
    for (int i = 0; i < 3000; ++i)
        list.add(u"Obj"_s + QString::number(i));
    EXPECT_EQ(list.indexOf(u"OBJ2999"_s), 2999);
    // Every remaining position drops by 1000, so Obj2999 moves to 1999 and Obj1000 to 0.
    for (int i = 0; i < 1000; ++i)
        list.removeAt(0);
    EXPECT_EQ(list.indexOf(u"obj2999"_s), 1999);
    EXPECT_EQ(list.indexOf(u"obj999"_s), -1);
    list.add(u"obj1000"_s); // a duplicate key appended later
    EXPECT_EQ(list.indexOf(u"OBJ1000"_s), 0);
}

} // namespace

} // namespace quintor
