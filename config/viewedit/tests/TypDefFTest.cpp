// The type editor driven as a user does: types, states and their pictures, and
// the exact texts in TypDefList and TypPictList after each step.
#include "config/viewedit/TypDefF.h"

#include "config/model/DefaultsFile.h"
#include "config/model/TypeTables.h"
#include "config/model/UserTypes.h"
#include "testsupport/config/QueuedPrompts.h"
#include "config/viewedit/tests/ViewFixture.h"
#include "controls/ImageWidget.h"
#include "testsupport/qt/WindowChild.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>

#include <deque>

namespace quintor {

namespace {

// Names and pictures are queued before the click that asks for them. Texts are read back from the
// model's lists, so a test sees what the window has really stored there.
struct TypeFixture : ViewFixture {
    QueuedPrompts prompts;
    std::deque<QString> pictures; // answers of the picture chooser; empty = cancel
    TypeFixture() {
        m.setPrompts(&prompts);
        LoadStateInfoList(m);
        LoadTypStrRec(m);
        RebuildTypList(m);
    }
    // The model in the base outlives prompts, so the pointer is taken back before prompts is
    // destroyed.
    ~TypeFixture() { m.setPrompts(nullptr); }
    PictureHook chooser() {
        return [this](QString& name) {
            if (pictures.empty()) return false;
            name = pictures.front();
            pictures.pop_front();
            return true;
        };
    }
    QString typDef(const QString& name) const {
        const TStrObj* t = m.TypDefList.find(name);
        return t ? t->s : u"<none>"_s;
    }
    QString typPict(const QString& name) const {
        const TStrObj* t = m.TypPictList.find(name);
        return t ? t->s : u"<none>"_s;
    }
    // Creates a type with states through the window.
    void newType(TTypDefF& f, const QString& name, const QStringList& states) {
        // The answer has to be waiting before the click, since the name is asked for while the
        // click is being handled. The same goes for each state below, which is added to the type
        // just created.
        prompts.inputs.push_back(name);
        child<QAbstractButton>(f, "NeuTypBtn")->click();
        for (const QString& s : states) {
            prompts.inputs.push_back(s);
            child<QAbstractButton>(f, "NeuZustBtn")->click();
        }
    }
};

TEST(TypDefF, OpensWithUserTypesMovedInAndBuiltInOnesReserved) {
    TypeFixture fx;
    fx.m.TypDefList.add(u"Tor"_s, new TStrObj(u"Tor;1Z:zu;2Z:auf;"_s, ArtUserDefined));
    {
        // The inner block destroys the window without accept(), so that the check after it sees
        // what the destructor puts back.
        TTypDefF f(fx.m, fx.chooser());
        EXPECT_FALSE(fx.m.TypDefList.contains(u"Tor"_s)); // held by the window
        // Built-in types are listed with " - reserviert" after the name. They can be looked at,
        // but the panel for editing states stays hidden.
        EXPECT_TRUE(f.selectType(u"Licht - reserviert"_s));
        EXPECT_FALSE(f.statePanel()->isVisibleTo(&f));
        EXPECT_EQ(f.statesBox()->count(), 2);
        EXPECT_TRUE(f.selectType(u"Dimmer - reserviert"_s));
        EXPECT_EQ(f.statesBox()->count(), 0);
        EXPECT_FALSE(f.deleteTypeButton()->isEnabled());
        EXPECT_TRUE(f.selectType(u"Tor"_s));
        EXPECT_TRUE(f.statePanel()->isVisibleTo(&f));
        EXPECT_TRUE(f.deleteTypeButton()->isEnabled());
        // The box shows the bare state name: "2Z:auf" is the second item, "auf".
        EXPECT_EQ(f.statesBox()->item(1)->text(), u"auf"_s);
    }
    // Destroyed without closing: the type is back.
    EXPECT_EQ(fx.typDef(u"Tor"_s), u"Tor;1Z:zu;2Z:auf;"_s);
}

TEST(TypDefF, NamesThatAreTakenOrReservedAreRefused) {
    TypeFixture fx;
    TTypDefF f(fx.m, fx.chooser());
    fx.newType(f, u"Tor"_s, {});
    // Upper and lower case do not matter: "tor" clashes with the Tor just made, "dimmer" and
    // "licht" with built-in types.
    const char* refused[] = {"dimmer", "Jalousie", "tor", "Markise", "licht"};
    for (const char* name : refused) {
        // The whole message list is compared, so the message from the name before has to go first.
        fx.prompts.messages.clear();
        fx.prompts.inputs.push_back(QString::fromUtf8(name));
        child<QAbstractButton>(f, "NeuTypBtn")->click();
        EXPECT_EQ(fx.prompts.messages, QStringList{UserTypeTexts::exists()}) << name;
    }
    f.accept();
    EXPECT_EQ(fx.typDef(u"Tor"_s), u"Tor"_s); // no states: the bare name
}

TEST(TypDefF, StatesAndPicturesGiveTheExactTexts) {
    TypeFixture fx;
    TTypDefF f(fx.m, fx.chooser());
    f.resize(520, 320);
    fx.newType(f, u"Gartenmarkise"_s, {u"Aus"_s, u"Ein"_s, u"Halb"_s});
    EXPECT_EQ(f.aktTypInfo(), u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Halb;"_s);
    EXPECT_TRUE(fx.m.ProjectChanged);

    // The steps run in order on one type, and each expected text builds on the step before, so a
    // step cannot be moved or left out without changing those after it. state counts from 0, the
    // numbers in the texts from 1.
    struct Step {
        const char* name;
        int state; // selected before the action (0-based)
        std::function<void()> action;
        QString typInfo, pictures;
    } steps[] = {
        {"picture of state 1", 0,
         [&] {
             fx.pictures.push_back(u"RUP_Marq_1"_s);
             child<QAbstractButton>(f, "ZustBitBtn")->click();
         },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Halb;"_s, u"Gartenmarkise;1B:RUP_Marq_1"_s},
        {"picture of state 3", 2,
         [&] {
             // Row 2 is state 3: its picture is stored as 3B right after 1B, with no placeholder
             // for state 2.
             fx.pictures.push_back(u"RUP_Marq_3"_s);
             child<QAbstractButton>(f, "ZustBitBtn")->click();
         },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Halb;"_s, u"Gartenmarkise;1B:RUP_Marq_1;3B:RUP_Marq_3"_s},
        {"a cancelled chooser changes nothing", 1, [&] { child<QAbstractButton>(f, "ZustBitBtn")->click(); },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Halb;"_s, u"Gartenmarkise;1B:RUP_Marq_1;3B:RUP_Marq_3"_s},
        {"state 3 up keeps its picture", 2, [&] { child<QAbstractButton>(f, "ZustUpBtn")->click(); },
         u"Gartenmarkise;1Z:Aus;2Z:Halb;3Z:Ein;"_s, u"Gartenmarkise;1B:RUP_Marq_1;2B:RUP_Marq_3"_s},
        {"state 1 down", 0, [&] { child<QAbstractButton>(f, "ZustDownBtn")->click(); }, u"Gartenmarkise;1Z:Halb;2Z:Aus;3Z:Ein;"_s,
         u"Gartenmarkise;2B:RUP_Marq_1;1B:RUP_Marq_3"_s},
        {"the first state cannot move up", 0, [&] { child<QAbstractButton>(f, "ZustUpBtn")->click(); },
         u"Gartenmarkise;1Z:Halb;2Z:Aus;3Z:Ein;"_s, u"Gartenmarkise;2B:RUP_Marq_1;1B:RUP_Marq_3"_s},
        {"deleting state 1 renumbers the pictures", 0, [&] { child<QAbstractButton>(f, "DltZustBtn")->click(); },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;"_s, u"Gartenmarkise;1B:RUP_Marq_1"_s},
        {"a file picture", 1,
         [&] {
             // A file picture is stored like a built-in one, added at the end under the number of
             // its state, here 2B.
             fx.pictures.push_back(u"Pmarkise.png"_s);
             child<QAbstractButton>(f, "ZustBitBtn")->click();
         },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;"_s, u"Gartenmarkise;1B:RUP_Marq_1;2B:Pmarkise.png"_s},
        {"removing a picture", 0, [&] { child<QAbstractButton>(f, "ZustBitDelBtn")->click(); }, u"Gartenmarkise;1Z:Aus;2Z:Ein;"_s,
         u"Gartenmarkise;2B:Pmarkise.png"_s},
        {"removing the last picture removes the entry", 1, [&] { child<QAbstractButton>(f, "ZustBitDelBtn")->click(); },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;"_s, u"<none>"_s},
        {"a third state", 1,
         [&] {
             fx.prompts.inputs.push_back(u"Wind"_s);
             child<QAbstractButton>(f, "NeuZustBtn")->click();
             fx.pictures.push_back(u"RUP_Marq_2"_s);
             // The picture button works on the current row, so the new state has to be selected
             // first. Its picture also creates the entry again that the step before removed.
             f.statesBox()->setCurrentRow(2);
             child<QAbstractButton>(f, "ZustBitBtn")->click();
         },
         u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Wind;"_s, u"Gartenmarkise;3B:RUP_Marq_2"_s},
    };
    // Moving a state changes the numbers in the picture text, not the order of its fields. Moving
    // state 1 down turns "1B:RUP_Marq_1;2B:RUP_Marq_3" into "2B:RUP_Marq_1;1B:RUP_Marq_3", so the
    // fields need not be sorted by state. Deleting state 1 then drops the 1B field, and 2B becomes
    // 1B.
    for (const Step& s : steps) {
        f.statesBox()->setCurrentRow(s.state);
        s.action();
        // The type's text is asked of the window, which holds it until accept(). The pictures are
        // read from the model, where each change arrives at once.
        EXPECT_EQ(f.aktTypInfo(), s.typInfo) << s.name;
        EXPECT_EQ(fx.typPict(u"Gartenmarkise"_s), s.pictures) << s.name;
    }
    // State 3 is the only one with a picture left, so it is the one where the preview is filled
    // and removing is possible.
    f.statesBox()->setCurrentRow(2);
    EXPECT_FALSE(f.picture()->picture().isNull());
    EXPECT_TRUE(f.removePictureButton()->isEnabled());
    f.show();
    grabImage(f).save(ShotPath(u"type-definitions.png"_s));
    f.accept();
    EXPECT_EQ(fx.typDef(u"Gartenmarkise"_s), u"Gartenmarkise;1Z:Aus;2Z:Ein;3Z:Wind;"_s);
    EXPECT_EQ(fx.m.TypDefList.object(fx.m.TypDefList.indexOf(u"Gartenmarkise"_s))->Art, ArtUserDefined);
}

TEST(TypDefF, DeletingATypeRemovesItsPicturesAndSelectsTheNeighbour) {
    TypeFixture fx;
    TTypDefF f(fx.m, fx.chooser());
    fx.newType(f, u"Zz1"_s, {u"a"_s});
    f.statesBox()->setCurrentRow(0);
    // Gives the type an entry in TypPictList; without it the check after the deletion would prove
    // nothing.
    fx.pictures.push_back(u"RUP_LED1"_s);
    child<QAbstractButton>(f, "ZustBitBtn")->click();
    ASSERT_EQ(fx.typPict(u"Zz1"_s), u"Zz1;1B:RUP_LED1"_s);
    // Noted before the deletion, which changes the current row.
    const int row = f.typBox()->currentRow();
    child<QAbstractButton>(f, "DelTypBtn")->click();
    EXPECT_EQ(fx.typPict(u"Zz1"_s), u"<none>"_s);
    EXPECT_TRUE(f.typBox()->findItems(u"Zz1"_s, Qt::MatchExactly).isEmpty());
    // The type that moves up into the freed row is selected, or the new last one if the deleted
    // type was last: with five types, deleting row 4 selects row 3.
    EXPECT_EQ(f.typBox()->currentRow(), qMin(row, f.typBox()->count() - 1));
    // Closing with OK writes the window's types back and must not bring the deleted one with them.
    f.accept();
    EXPECT_FALSE(fx.m.TypDefList.contains(u"Zz1"_s));
}

TEST(TypDefF, UserTypesReachTheDefaultsFileAndComeBack) {
    TypeFixture fx;
    {
        TTypDefF f(fx.m, fx.chooser());
        fx.newType(f, u"Gartenmarkise"_s, {u"oben"_s, u"halb"_s, u"unten"_s});
        fx.pictures.push_back(u"RUP_Marq_1"_s);
        f.statesBox()->setCurrentRow(0);
        child<QAbstractButton>(f, "ZustBitBtn")->click();
        // Puts the type into TypDefList; saving below reads the model, so it has to come after
        // this.
        f.accept();
    }
    ASSERT_TRUE(SaveDefaultsFile(fx.m, fx.s.DataDir));
    // A second model that shares nothing with the first, so the type can only come from the file.
    // The built-in tables are loaded as in the fixture, and the defaults file is read last, on top
    // of them.
    ProjectModel back;
    back.InitGlobalDefs();
    LoadStateInfoList(back);
    LoadTypStrRec(back);
    RebuildTypList(back);
    LoadDefaultsFile(back, fx.s.DataDir);
    const TStrObj* t = back.TypDefList.find(u"Gartenmarkise"_s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->s, u"Gartenmarkise;1Z:oben;2Z:halb;3Z:unten;"_s);
    // The type must come back marked as the user's own, not just with the right text.
    EXPECT_EQ(t->Art, ArtUserDefined);
    // The pictures are kept in a list of their own, so they are checked separately from the type.
    ASSERT_NE(back.TypPictList.find(u"Gartenmarkise"_s), nullptr);
    EXPECT_EQ(back.TypPictList.find(u"Gartenmarkise"_s)->s, u"Gartenmarkise;1B:RUP_Marq_1"_s);
}

} // namespace

} // namespace quintor
