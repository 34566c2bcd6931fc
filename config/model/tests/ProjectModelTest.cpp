/*
 * Pins down the defaults of a fresh model and its parts, and what NewProject, ClearProject and
 * ModuleRecIndex do. The tests share no state, as each builds what it needs. QueuedPrompts stands
 * in for the user's answers and records caption, label and messages, while RecordingObserver notes
 * the model's notifications.
 */
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectModel.h"
#include "config/model/ProjectObserver.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

// Adds one word per notification to a single list, so a test can compare their order as well as
// their number.
struct RecordingObserver : ProjectObserver {
    QStringList events;
    void viewListCleared() override { events << u"views"_s; }
    void projectCleared() override { events << u"project"_s; }
    void debugEntriesCleared() override { events << u"debug"_s; }
};

TEST(ProjectModel, StartsWithTheProgramDefaults) {
    ProjectModel m;
    m.InitGlobalDefs();
    m.InitDayList();
    EXPECT_EQ(m.ProductName, u"Quintor ZephX"_s);
    EXPECT_EQ(m.ProductFileBase, u"QuintorZephX"_s);
    EXPECT_EQ(m.ProgramVersion, u"4.1"_s);
    EXPECT_TRUE(m.ScrambleProjectFile);
    EXPECT_EQ(m.AutoSaveSlot, -1);
    EXPECT_TRUE(m.EinstData.DravxInCent);
    EXPECT_EQ(m.EinstData.PortDravx, 2110);
    EXPECT_EQ(m.EinstData.PortOwn, 3101);
    // More than the seven weekdays, so code must not take the count for the length of a week.
    EXPECT_EQ(m.DayList.count(), 10);

    TPSObj obj;
    EXPECT_EQ(obj.ObjIdx, -1);
    EXPECT_TRUE(obj.Used);
    EXPECT_EQ(obj.ExecEvent, 32768);
    EXPECT_EQ(obj.maxVal, 999999999.0);
    EXPECT_EQ(obj.Width, 64);
    EXPECT_EQ(obj.Height, 64);
    EXPECT_TRUE(obj.AnwList.isEmpty() && obj.VarList.isEmpty() && obj.Note.isEmpty() && obj.Groups.isEmpty());
    // Code that reads this pointer directly has to expect null on an object without a time table.
    EXPECT_EQ(obj.TimeTabList, nullptr);

    TListViewInfo list;
    EXPECT_EQ(list.Width, 530);
    EXPECT_EQ(list.FontName, u"Arial"_s);
    EXPECT_EQ(list.BgColor, clWhite);
}

TEST(ProjectModel, ElementKindDefaults) {
    const TElementKindDefaults d;
    // The inner, value and bar columns of row B are not compared, because the loop leaves that row
    // early.
    const struct {
        char kind;
        int inner;
        TColor head;
        TColor value;
        int width;
        int height;
        TColor bar;
    } rows[] = {
        {'P', 1, clBlack, clBlack, 220, 50, 0},       {'Q', 2, clBlue, clWhite, 220, 50, clBlue},
        {'G', 1, clBlack, clBlack, 220, 50, clBlue},  {'R', 1, clBlack, clBlack, 220, 50, clAqua},
        {'D', 1, clBlack, clBlack, 220, 50, clBtnFace}, {'J', 1, clBlack, clBlack, 220, 50, clBtnFace},
        {'X', 1, clBlack, clWhite, 220, 50, clBlue},  {'B', 0, clBlack, clBlack, 120, 40, 0},
    };
    for (const auto& r : rows) {
        // The result is a pointer that may be null, so the assertion has to stop the test before
        // it is used.
        const ElementKindDefault* k = d.of(QChar(r.kind));
        ASSERT_NE(k, nullptr) << r.kind;
        EXPECT_EQ(k->FontHead.Color, r.head) << r.kind;
        EXPECT_EQ(k->Width, r.width) << r.kind;
        EXPECT_EQ(k->Height, r.height) << r.kind;
        EXPECT_EQ(k->FontHead.Name, u"MS Sans Serif"_s);
        EXPECT_EQ(k->FontHead.StyleByte, 1);
        if (r.kind == 'B')
            continue;
        EXPECT_EQ(k->Panel.BevelInnerIdx, r.inner) << r.kind;
        EXPECT_EQ(k->Panel.Color, clBtnFace);
        EXPECT_EQ(k->Panel.BevelWidth, 1);
        EXPECT_EQ(k->FontVal.Color, r.value) << r.kind;
        EXPECT_EQ(k->BarColor, r.bar) << r.kind;
    }
    // An unknown kind yields null and not some general default.
    EXPECT_EQ(d.of(u'Z'), nullptr);
}

TEST(ProjectModel, NewProjectNamesTheProjectAndAddsTheClock) {
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    m.setPrompts(&prompts);
    // The cases run in this order on one model. A blank answer becomes NEU, while other text keeps
    // its leading blank. The cancelled third case therefore expects the names left by the second.
    const struct {
        std::optional<QString> answer;
        bool result;
        QString name;
        QString file;
    } cases[] = {
        {u"   "_s, true, u"NEU"_s, u"NEU.SPG"_s},
        {u" Haus 2"_s, true, u" Haus 2"_s, u" Haus 2.SPG"_s},
        {std::nullopt, false, u" Haus 2"_s, u" Haus 2.SPG"_s},
    };
    for (const auto& c : cases) {
        prompts.answer = c.answer;
        EXPECT_EQ(m.NewProject(), c.result);
        EXPECT_EQ(m.ProjectName, c.name);
        EXPECT_EQ(m.ProjectFileName, c.file);
    }
    EXPECT_EQ(prompts.lastCaption, u"Neues Projekt"_s);
    EXPECT_EQ(prompts.lastLabel, u"Projektname:"_s);
    // Two runs succeeded before this, so a count of 1 also shows that a second new project does
    // not end up with two clocks.
    ASSERT_EQ(m.ObjList.count(), 1); // a cancelled prompt leaves the project as it was
    const TPSObj* clock = m.ObjList.object(0);
    EXPECT_EQ(clock->ObjNam, u"Uhr"_s);
    EXPECT_EQ(clock->AnwList.text(0), u"-Uhr:=UHRZEIT"_s);
    EXPECT_EQ(clock->ObjArt, u'S');
    EXPECT_EQ(clock->ExecTime, 32);
    EXPECT_EQ(clock->InternObj, 130);
    EXPECT_EQ(clock->OrdNo, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST(ProjectModel, ClearProjectEmptiesTheProjectButKeepsTablesAndInterfaces) {
    ProjectModel m;
    m.InitGlobalDefs();
    // The tables must be filled first, or the checks that they outlive ClearProject could not
    // pass.
    LoadStateInfoList(m);
    LoadTypStrRec(m);
    RebuildTypList(m);
    RecordingObserver observer;
    m.addObserver(&observer);

    const PPSModul mod = CreateModule(m, u"M1"_s);
    const PDevice dev = AddDevice(m, mod, u"M1_1"_s);
    const PPSObj bound = CreateObj(m, u"Licht"_s, true, false);
    dev->ObjP = bound;
    bound->DeviceP = dev;
    // Has no device, so clearing is tested for bound and unbound objects alike.
    const PPSObj loose = CreateObj(m, u"Merker"_s, true, false);
    m.ViewList.add(u"EG"_s, new TViewInfo);
    m.ViewList.object(0)->ListInfoViewP = std::make_unique<TListViewInfo>();
    m.UserList.add(u"anna"_s, new TUserData);
    m.GroupList.add(u"Licht"_s);
    m.HdwInterfList.add(u"CCU"_s, new THdwInterface);
    m.EinstData.ProjPassw = u"geheim"_s;
    m.DebugEntries << u"Licht"_s;
    m.AutoSaveSlot = 3;

    m.ClearProject();
    EXPECT_TRUE(m.ObjList.isEmpty() && m.ModulList.isEmpty() && m.DevList.isEmpty());
    EXPECT_TRUE(m.ViewList.isEmpty() && m.UserList.isEmpty() && m.GroupList.isEmpty());
    EXPECT_TRUE(m.DebugEntries.isEmpty());
    EXPECT_TRUE(m.EinstData.ProjPassw.isEmpty());
    EXPECT_EQ(m.AutoSaveSlot, -1);
    EXPECT_FALSE(m.ProjectChanged);
    EXPECT_EQ(m.HdwInterfList.count(), 1);
    EXPECT_FALSE(m.TypList.isEmpty());
    EXPECT_FALSE(m.TypDefList.isEmpty());
    // Freed objects read as none through every cell that pointed at them.
    EXPECT_FALSE(bound);
    EXPECT_FALSE(loose);
    EXPECT_FALSE(dev);
    EXPECT_FALSE(mod);
    // The comparison includes the order: views first, then the project, then the debug entries.
    EXPECT_EQ(observer.events, (QStringList{u"views"_s, u"project"_s, u"debug"_s}));
    // The observer is declared after the model and so is destroyed before it; without this call
    // the model would still hold a pointer to it.
    m.removeObserver(&observer);
}

TEST(ProjectModel, ModuleRecIndex) {
    ProjectModel m;
    // The ID 9 occurs twice, at 1 and 2, and the search must return the first. IDs not in the
    // table give -1, and so does asking for -1 itself.
    m.ModuleTable.resize(3);
    m.ModuleTable[0].ModID = 7;
    m.ModuleTable[1].ModID = 9;
    m.ModuleTable[2].ModID = 9;
    EXPECT_EQ(m.ModuleRecIndex(9), 1);
    EXPECT_EQ(m.ModuleRecIndex(8), -1);
    EXPECT_EQ(m.ModuleRecIndex(-1), -1);
}

} // namespace

} // namespace quintor
