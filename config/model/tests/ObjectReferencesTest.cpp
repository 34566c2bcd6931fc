/*
 * Checks how an object's name is found in macro lines and list views, and that renaming an object
 * carries the new name to the places that hold it. The fixture builds a small project in memory:
 * object() adds an object with its macro lines, and found() turns the search result into strings
 * that compare easily. Googletest makes a new fixture for each test, so a test may change the
 * model freely.
 */
#include "config/model/ObjectOperations.h"
#include "config/model/ObjectReferences.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjectReferences : public ::testing::Test {
protected:
    ObjectReferences() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
    }
    TPSObj& object(const QString& name, const QStringList& lines = {}) {
        const PPSObj cell = CreateObj(m, name, true, false);
        for (const QString& line : lines)
            cell->AnwList.add(line);
        return *cell;
    }
    // Writes a hit as name|line|text, for example "Abend|0|Licht einschalten". The line is the
    // zero-based index in AnwList. The text comes without the first character of the macro line
    // and without the blanks around the rest, which is why an indented line keeps its dash in the
    // result.
    QStringList found(const QString& name) {
        QStringList out;
        for (const MacroReference& r : FindMacroReferences(m, name))
            out << r.objectName + u'|' + QString::number(r.line) + u'|' + r.text;
        return out;
    }
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

TEST_F(ObjectReferences, FindsWholeWordsOutsideQuotesCommentsAndTheObjectItself) {
    object(u"Licht"_s, {u"-Licht einschalten"_s});
    object(u"Abend"_s, {u"-Licht einschalten"_s,
                        u"-Licht1 einschalten"_s,
                        u"-wenn Licht1 eingeschaltet und Licht ausgeschaltet dann"_s,
                        u"-Lichtschalter ausschalten"_s,
                        u"-Makro aufrufen Licht1"_s,
                        u"-Text:=\"Licht an\""_s,
                        u"-Tuer schliessen // Licht"_s,
                        u"  -// Licht einschalten"_s,
                        u"   -  LICHT ausschalten"_s});
    EXPECT_EQ(found(u"Licht"_s), QStringList({u"Abend|0|Licht einschalten"_s,
                                               u"Abend|2|wenn Licht1 eingeschaltet und Licht ausgeschaltet dann"_s,
                                               u"Abend|8|-  LICHT ausschalten"_s}));
    EXPECT_TRUE(found(u"Garten"_s).isEmpty());
}

TEST_F(ObjectReferences, ListsTheViewsWhoseListShowsTheObject) {
    object(u"Licht"_s);
    for (const char16_t* name : {u"Erdgeschoss", u"Keller"}) {
        auto view = std::make_unique<TViewInfo>();
        view->ListInfoViewP = std::make_unique<TListViewInfo>();
        // The first field tells the row's kind: Keller gets a group row that happens to be called
        // Licht and must not count, Erdgeschoss an object row whose lower-case name still matches.
        view->ListInfoViewP->ObjectList.add(name == QStringView(u"Keller") ? u"G;Licht;1;0;"_s : u"O;licht;1;0;"_s);
        m.ViewList.add(QString::fromUtf16(name), view.release());
    }
    EXPECT_EQ(ListViewReferences(m, u"Licht"_s), QStringList({u"Erdgeschoss"_s}));
    DropObjectFromViews(m, u"Licht"_s);
    EXPECT_TRUE(ListViewReferences(m, u"Licht"_s).isEmpty());
    EXPECT_EQ(m.ViewList.object(1)->ListInfoViewP->ObjectList.count(), 1); // the group row stays
}

TEST_F(ObjectReferences, RenameRewritesEveryPlaceThatNamesTheObject) {
    TPSObj& lamp = object(u"Licht_Flur"_s);
    TPSObj& night = object(u"Nacht"_s, {u"-Licht_Flur ausschalten"_s, u"-Text:=\"Licht_Flur\""_s});
    m.AnwSimList.add(u"1;08:00;09:00;Licht_Flur;"_s);
    // Spelled in lower case on purpose: the rename has to match without regard to case and put in
    // the new name as given.
    m.MakroTimeList.add(u"Mo;22:00;licht_flur"_s);
    auto view = std::make_unique<TViewInfo>();
    view->ListInfoViewP = std::make_unique<TListViewInfo>();
    view->ListInfoViewP->ObjectList.add(u"O;Licht_Flur;1;0;"_s);
    m.ViewList.add(u"Flur"_s, view.release());
    m.ProjectData.MainSwitchHeating = u"Licht_Flur"_s;
    m.DebugEntries << u"Licht_Flur"_s;

    RenameObject(m, lamp, u"Flurlicht"_s);

    EXPECT_EQ(lamp.ObjNam, u"Flurlicht"_s);
    // The old name moves into the description, which this test leaves unset beforehand.
    EXPECT_EQ(lamp.ObjDescr, u"Licht_Flur"_s);
    EXPECT_TRUE(m.ObjList.contains(u"Flurlicht"_s));
    EXPECT_FALSE(m.ObjList.contains(u"Licht_Flur"_s));
    EXPECT_EQ(night.AnwList.texts(), QStringList({u"-Flurlicht ausschalten"_s, u"-Text:=\"Flurlicht\""_s}));
    EXPECT_EQ(m.AnwSimList.text(0), u"1;08:00;09:00;Flurlicht;"_s);
    EXPECT_EQ(m.MakroTimeList.text(0), u"Mo;22:00;Flurlicht"_s);
    EXPECT_EQ(m.ViewList.object(0)->ListInfoViewP->ObjectList.text(0), u"O;Flurlicht;1;0;"_s);
    EXPECT_EQ(m.ProjectData.MainSwitchHeating, u"Flurlicht"_s);
    EXPECT_EQ(m.DebugEntries, QStringList({u"Flurlicht"_s}));
    EXPECT_TRUE(FindMacroReferences(m, u"Licht_Flur"_s).isEmpty());
    // Both macro lines of Nacht now hold the new name, but the search skips the quoted one, so one
    // hit remains. The rewritten quote is covered by the comparison of the whole list above.
    EXPECT_EQ(FindMacroReferences(m, u"Flurlicht"_s).size(), 1);
}

} // namespace

} // namespace quintor
