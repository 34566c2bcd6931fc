/*
 * Checks the basic operations on a project's objects and modules: creating, numbering, renaming,
 * deleting, and deriving kinds, value codes and display defaults from a type. CreateObj enters an
 * object in the model's lists, and the other calls work on that object or follow references to it
 * in macro lines, time lists and devices. Names are mostly compared regardless of case, and the
 * tests mark where they are not. Tables of cases start from odd preset values, so a field the code
 * leaves alone can be told from one it writes.
 */
#include "config/model/ObjectOperations.h"
#include "config/model/TypeTables.h"

#include "testsupport/config/QueuedPrompts.h"

#include <gtest/gtest.h>

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

class ObjectOperations : public ::testing::Test {
protected:
    ObjectOperations() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
    }
    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

TEST_F(ObjectOperations, CreateObjRefusesDuplicatesRegardlessOfCase) {
    // The blank becomes an underscore in ObjNam only; the description and the list key keep the
    // text as typed.
    const PPSObj first = CreateObj(m, u"Licht 1"_s, true, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ObjNam, u"Licht_1"_s);
    EXPECT_EQ(first->ObjDescr, u"Licht 1"_s);
    EXPECT_EQ(first->ObjArt, u'U');
    EXPECT_EQ(first->OrdNo, 1);
    EXPECT_EQ(first->OwnP, first);
    EXPECT_EQ(m.ObjList.text(0), u"Licht 1"_s);
    EXPECT_TRUE(m.ProjectChanged);

    EXPECT_FALSE(CreateObj(m, u"LICHT 1"_s, true, true));
    EXPECT_EQ(prompts.messages, QStringList{u"Es gibt schon ein Objekt mit diesem Namen!"_s});
    // The last argument decides whether a refusal is reported: the name is refused again, but the
    // message count stays at 1.
    EXPECT_FALSE(CreateObj(m, u"licht 1"_s, true, false));
    EXPECT_EQ(prompts.messages.size(), 1);

    CreateClockObj(m);
    CreateClockObj(m); // a second clock is refused without a message
    // One object and one clock are in the list, as both duplicates and the second clock were
    // refused.
    EXPECT_EQ(m.ObjList.count(), 2);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(m.ObjList.find(u"haus"_s), nullptr);
    EXPECT_EQ(m.ObjList.find(u"uhr"_s)->ObjNam, u"Uhr"_s);
}

TEST_F(ObjectOperations, NextOrdNoFollowsTheHighestNumber) {
    EXPECT_EQ(NextOrdNo(m), 1);
    // The next number is worked out from the objects present, not from a stored counter: 3, 7, 0
    // gives 8, and after 7 is lowered to 2 the highest is 3, which gives 4. The new object then
    // takes 4.
    const int numbers[] = {3, 7, 0};
    std::vector<PPSObj> cells;
    for (int i = 0; i < 3; ++i) {
        cells.push_back(CreateObj(m, u"O"_s + QString::number(i), false, false));
        cells.back()->OrdNo = numbers[i];
    }
    EXPECT_EQ(NextOrdNo(m), 8);
    cells[1]->OrdNo = 2; // lowering the highest number lowers the next one
    EXPECT_EQ(NextOrdNo(m), 4);
    const PPSObj made = CreateObj(m, u"Neu"_s, true, false);
    EXPECT_EQ(made->OrdNo, 4);
    EXPECT_EQ(NextOrdNo(m), 5);
}

TEST_F(ObjectOperations, RenameObjRefsReplacesWholeWordsOnly) {
    const PPSObj obj = CreateObj(m, u"Makro"_s, false, false);
    // Letters and underscores next to the name make it part of a longer word, so Lampen, MyLampe
    // and a_Lampe stay. Every match in a line is replaced, in any case of letters. A line that
    // changes also loses its trailing blanks, while "-x:=1  " without a match keeps them.
    const struct {
        QString line;
        QString after;
    } cases[] = {
        {u"-Lampe:=1"_s, u"-Licht:=1"_s},
        {u"-x:=Lampe+1"_s, u"-x:=Licht+1"_s},
        {u"-x:=lampe+LAMPE"_s, u"-x:=Licht+Licht"_s},
        {u"-Lampen:=1"_s, u"-Lampen:=1"_s},
        {u"-MyLampe:=1"_s, u"-MyLampe:=1"_s},
        {u"-a_Lampe:=1"_s, u"-a_Lampe:=1"_s},
        {u"-x:=MyLampe+Lampe"_s, u"-x:=MyLampe+Licht"_s},
        {u"-wenn Lampe eingeschaltet dann Lampe ausschalten"_s,
         u"-wenn Licht eingeschaltet dann Licht ausschalten"_s},
        {u"-x:=Lampe  "_s, u"-x:=Licht"_s},
        {u"-x:=1  "_s, u"-x:=1  "_s},
        {u"-x:=Lämpe"_s, u"-x:=Lämpe"_s},
    };
    for (const auto& c : cases)
        obj->AnwList.add(c.line);
    // In the lists separated by semicolons the name has to fill its whole field, so "Lampen"
    // stays. It is the fourth field here and the third in MakroTimeList, with or without a closing
    // semicolon.
    m.AnwSimList.add(u"1;08:00;09:00;lampe;x"_s);
    m.AnwSimList.add(u"1;08:00;09:00;Lampen;x"_s);
    m.MakroTimeList.add(u"Montag;08:00;LAMPE"_s);
    m.MakroTimeList.add(u"Montag;09:00;Lampe;"_s);

    RenameObjRefs(m, u"Lampe"_s, u"Licht"_s);
    for (int i = 0; i < obj->AnwList.count(); ++i)
        EXPECT_EQ(obj->AnwList.text(i), cases[i].after) << cases[i].line.toStdString();
    EXPECT_EQ(m.AnwSimList.text(0), u"1;08:00;09:00;Licht;x"_s);
    EXPECT_EQ(m.AnwSimList.text(1), u"1;08:00;09:00;Lampen;x"_s);
    EXPECT_EQ(m.MakroTimeList.text(0), u"Montag;08:00;Licht"_s);
    EXPECT_EQ(m.MakroTimeList.text(1), u"Montag;09:00;Licht;"_s);
}

TEST_F(ObjectOperations, MakroUseInfo) {
    // A macro without lines is free. If its one line calls it from an object, that object's name
    // is shown; a further line, or a line of another sort, gives just "ja".
    const struct {
        QStringList lines;
        QString info;
    } cases[] = {
        {{}, u"frei"_s},
        {{u"-MMakro aufrufen Flur"_s}, u"Flur"_s},
        {{u"-MMakro aufrufen Flur"_s, u"-x:=1"_s}, u"ja"_s},
        {{u"-x:=1"_s}, u"ja"_s},
    };
    for (const auto& c : cases) {
        TPSObj obj;
        for (const QString& line : c.lines)
            obj.AnwList.add(line);
        EXPECT_EQ(MakroUseInfo(obj), c.info);
    }
}

TEST_F(ObjectOperations, DeleteModuleFreesDevicesAndObjectsAndAlwaysCompletes) {
    const PPSModul mod = CreateModule(m, u"Aktor"_s);
    const PDevice d1 = AddDevice(m, mod, u"Aktor_1"_s);
    const PDevice d2 = AddDevice(m, mod, u"Aktor_2"_s);
    const PDevice d3 = AddDevice(m, mod, u"Aktor_3"_s);
    const PPSObj o1 = CreateObj(m, u"Licht Flur"_s, true, false); // listed as "Licht Flur", named Licht_Flur
    const PPSObj o2 = CreateObj(m, u"Licht_Bad"_s, true, false);
    const PPSObj other = CreateObj(m, u"Merker"_s, true, false);
    // References from outside the module: MainP here and AnwSimObj below have to read as empty
    // once their objects are deleted.
    other->MainP = o1;
    d1->ObjP = o1;
    d2->ObjP = o2;
    d1->ExtPtr = QByteArray(16, 'x');
    d3->DevNam = u"renamed"_s; // the list key no longer matches the name
    m.MakroTimeList.add(u"Montag;08:00;Licht_Flur"_s);
    m.MakroTimeList.add(u"Montag;08:00;licht_flur"_s);
    m.AnwSimObj = o2;

    // An unknown name changes nothing. The next call finds the module regardless of case and
    // removes it together with its three devices and the two objects attached to them.
    DeleteModule(m, u"unbekannt"_s);
    EXPECT_EQ(m.ModulList.count(), 1);
    DeleteModule(m, u"AKTOR"_s);
    EXPECT_TRUE(m.ModulList.isEmpty());
    EXPECT_TRUE(m.DevList.isEmpty());
    EXPECT_EQ(m.ObjList.texts(), QStringList{u"Merker"_s});
    // Time entries are matched by exact case when an object is deleted, unlike in RenameObjRefs,
    // so the entry in small letters remains.
    EXPECT_EQ(m.MakroTimeList.texts(), QStringList{u"Montag;08:00;licht_flur"_s});
    EXPECT_FALSE(other->MainP);
    EXPECT_FALSE(m.AnwSimObj);
    // The local handles still exist, but their targets are gone, so each one tests as false.
    EXPECT_FALSE(o1 || o2 || d1 || d2 || d3 || mod);
    // A handle whose target was deleted is still not nil, so isNil() must not be used to ask
    // whether the object is alive.
    EXPECT_FALSE(o1.isNil());
}

TEST_F(ObjectOperations, ValCodeByType) {
    // An unknown type keeps the current code for kind U but gives 50 for kind N. Kind S gives 0
    // here even with the type "Zahl". The known types in the other rows return a fixed code of
    // their own.
    const struct {
        char art;
        QString type;
        int cur;
        int want;
    } cases[] = {
        {'U', u"Unbekannt"_s, 17, 17}, {'N', u"Unbekannt"_s, 17, 50}, {'S', u"Zahl"_s, 17, 0},
        {'N', u"JaloLam"_s, 0, 30},    {'N', u"Heizköperthermostat"_s, 0, 10000},
        {'N', u"Ventil"_s, 0, 180},    {'U', u"Regensensor"_s, 0, 2}, {'U', u"Rolllade"_s, 0, 6},
        {'U', u"Taster"_s, 0, 1},      {'U', u"Taster2"_s, 0, 3},     {'U', u"Keymatic"_s, 0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValCodeByType(QChar(c.art), c.type, c.cur), c.want) << c.type.toStdString();
}

TEST_F(ObjectOperations, SetObjKindByType) {
    // An existing device code holds back part of the change. Dimmer without one gets HdwKind 1200
    // and ValCode 40100, with 1410 only ValCode is written, and with 1250 nothing is. For a type
    // of the user's own, the OZ entry in TypInfoB supplies HdwKind, so OZ:20 gives 20, and without
    // it the old value stays.
    const struct {
        QString type;
        int devCode;
        QString typInfoB;
        char art;
        int hdwKind;
        int valCode;
    } cases[] = {
        {u"Schalter"_s, 0, {}, 'U', 2, 2},
        {u"Zahl"_s, 0, {}, 'N', 0, 0},
        {u"Zahl"_s, 5, {}, 'N', 99, 99},
        {u"Dimmer"_s, 0, {}, 'N', 1200, 40100},
        {u"Dimmer"_s, 1410, {}, 'N', 99, 40100},
        {u"Dimmer"_s, 1250, {}, 'x', 99, 99},
        {u"Markise"_s, 0, {}, 'U', 1300, 6},
        {u"JaloLam"_s, 0, {}, 'x', 1301, 31},
        {u"Heizköperthermostat"_s, 0, {}, 'x', 10000, 10000},
        {u"Knopf"_s, 0, {}, 'B', 0, 0},
        {u"Eigener"_s, 0, u"Eigener;1B:Ra;OZ:20"_s, 'x', 20, 99},
        {u"Eigener"_s, 0, u"Eigener;1B:Ra"_s, 'x', 99, 99},
    };
    for (const auto& c : cases) {
        const PPSObj cell = CreateObj(m, u"T"_s, false, false);
        cell->ObjTyp = c.type;
        cell->DevCode = c.devCode;
        cell->TypInfoB = c.typInfoB;
        // The kind x and the two 99s are markers: where the table expects them again,
        // SetObjKindByType has to leave the field alone.
        cell->ObjArt = u'x';
        cell->HdwKind = 99;
        cell->ValCode = 99;
        SetObjKindByType(m, cell);
        EXPECT_EQ(cell->ObjArt, QChar(c.art)) << c.type.toStdString() << c.devCode;
        EXPECT_EQ(cell->HdwKind, c.hdwKind) << c.type.toStdString() << c.devCode;
        EXPECT_EQ(cell->ValCode, c.valCode) << c.type.toStdString() << c.devCode;
        // Every row uses the name T, so the lists are emptied before the next one.
        m.ClearProjectLists();
    }
    const PPSObj light = CreateObj(m, u"Farbe"_s, false, false);
    light->ObjTyp = u"Farblicht"_s;
    SetObjKindByType(m, light);
    // For this type the call also fills in the device code and HdwTyp, which the table above does
    // not check.
    EXPECT_EQ(light->DevCode, 1400);
    EXPECT_EQ(light->HdwTyp, 1);
}

TEST_F(ObjectOperations, SetVisuFormDefaultsPicksTheElementKind) {
    // Device code, HdwKind and the device's type code come before the kind: a plain N gives G, but
    // code 1250 gives D and HdwKind 10000 gives X. The requested P is kept only with keep set;
    // otherwise N turns it into G. Kind M keeps its Z and gets no size.
    const struct {
        char art;
        int devCode;
        int hdwKind;
        QString devTypeCode;
        char visuType;
        bool keep;
        char kind;
        int outKind;
        int width;
        int height;
    } cases[] = {
        {'N', 1250, 0, {}, ' ', false, 'D', 3, 220, 50},
        {'N', 1210, 0, {}, ' ', false, 'G', 3, 220, 50},
        {'N', 1301, 0, {}, ' ', false, 'J', 1, 220, 50},
        {'N', 0, 10000, {}, ' ', false, 'X', 3, 220, 50},
        {'N', 0, 0, u"TRACK"_s, ' ', false, 'D', 2, 220, 50},
        {'N', 0, 0, {}, 'P', false, 'G', 1, 220, 50},
        {'N', 0, 0, {}, 'P', true, 'P', 1, 220, 50},
        {'U', 0, 0, {}, ' ', false, 'Q', 1, 220, 50},
        {'B', 0, 0, {}, ' ', false, 'B', 1, 120, 40},
        {'S', 0, 0, {}, ' ', false, 'P', 1, 220, 50},
        {'M', 0, 0, {}, 'Z', false, 'Z', 1, -1, -1},
    };
    for (const auto& c : cases) {
        const PPSObj cell = CreateObj(m, u"V"_s, false, false);
        cell->ObjArt = QChar(c.art);
        cell->DevCode = c.devCode;
        cell->HdwKind = c.hdwKind;
        cell->TypInfoB = u"Dimmer;OZ:1"_s;
        PPSModul mod;
        if (!c.devTypeCode.isEmpty()) {
            mod = CreateModule(m, u"M"_s);
            cell->DeviceP = AddDevice(m, mod, u"M_1"_s);
            cell->DeviceP->TypeCode = c.devTypeCode;
        }
        // A size of -1 that comes back unchanged shows that no default was applied, as in the row
        // for kind M.
        int width = -1;
        int height = -1;
        SetVisuFormDefaults(m, cell, 0, u"Std"_s, QChar(c.visuType), c.keep, width, height);
        // The object starts without forms, so asking for index 0 has to add one. This must hold
        // before the element is read below.
        ASSERT_EQ(cell->VisuForm.size(), 1u);
        const TVisuForm& vf = cell->VisuForm[0];
        EXPECT_EQ(vf.VisuType, QChar(c.kind)) << c.art << c.devCode;
        EXPECT_EQ(vf.OutKindNumIdx, c.outKind) << c.art << c.devCode;
        EXPECT_EQ(width, c.width) << c.art << c.devCode;
        EXPECT_EQ(height, c.height) << c.art << c.devCode;
        EXPECT_EQ(vf.VisuName, u"Std"_s);
        EXPECT_EQ(vf.TypInfoB, u"Dimmer;OZ:1"_s);
        EXPECT_EQ(vf.BarColorHigh, clRed);
        m.ClearProjectLists();
    }

    // The dimmer representation takes the dimmer's defaults.
    ElementKindDefault& dimmer = *m.ElementKindDefaults.of(u'D');
    // Changed in the model's own defaults, so the form created next has to pick these values up.
    dimmer.Stretch = true;
    dimmer.BarColor = clAqua;
    dimmer.FontVal.Size = 12;
    const PPSObj cell = CreateObj(m, u"Dim"_s, false, false);
    cell->ObjArt = u'N';
    cell->DevCode = 1250;
    int width = 0;
    int height = 0;
    SetVisuFormDefaults(m, cell, 0, {}, u' ', false, width, height);
    const TVisuForm& vf = cell->VisuForm[0];
    EXPECT_TRUE(vf.Stretch);
    EXPECT_EQ(vf.BarColor, clAqua);
    EXPECT_EQ(vf.FontVal.Size, 12);
    EXPECT_EQ(vf.Panel.BevelInnerIdx, 1);
    // A negative index is ignored: no form is added and the existing one stays the only one.
    SetVisuFormDefaults(m, cell, -1, {}, u' ', false, width, height);
    EXPECT_EQ(cell->VisuForm.size(), 1u);

    // A thermostat raises its kind's size to at least 150 x 40.
    ElementKindDefault& room = *m.ElementKindDefaults.of(u'X');
    room.Width = 100;
    room.Height = 20;
    cell->HdwKind = 10000;
    // The device code has to go, because 1250 would select the dimmer kind, as in the table above,
    // instead of the thermostat.
    cell->DevCode = 0;
    SetVisuFormDefaults(m, cell, 1, {}, u' ', false, width, height);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(height, 40);
    // The minimum is written back into the model's defaults, not just returned: the width of 100
    // is now 150 there as well.
    EXPECT_EQ(room.Width, 150);
}

TEST_F(ObjectOperations, NameHelpers) {
    // These are the first and last characters of the delimiter ranges, plus the blank. Underscore,
    // backquote, 0x7f and umlauts lie outside them and so belong to a name, which agrees with
    // a_Lampe being left alone in the rename test.
    for (char16_t c : {u'\0', u' ', u'/', u':', u'@', u'[', u'^', u'{', u'~'})
        EXPECT_TRUE(NameDelimiters.contains(QChar(c))) << int(c);
    for (char16_t c : {u'0', u'9', u'A', u'_', u'`', u'z', u'\x7f', u'\xe4'})
        EXPECT_FALSE(NameDelimiters.contains(QChar(c))) << int(c);
    EXPECT_EQ(MakeObjName(u"Licht im Flur"_s), u"Licht_im_Flur"_s);
    // Everything from the first dot on is cut, not just the last extension.
    EXPECT_EQ(NameWithoutExt(u"haus.alt.spg"_s), u"haus"_s);
    EXPECT_EQ(NameWithoutExt(u"haus"_s), u"haus"_s);
    const PPSObj obj = CreateObj(m, u"Licht Flur"_s, false, false);
    // CreateObj listed the object under "Licht Flur"; the refresh replaces that key with ObjNam,
    // and the search then finds the same object under its new key.
    RefreshObjNames(m);
    EXPECT_EQ(m.ObjList.text(0), u"Licht_Flur"_s);
    EXPECT_EQ(m.ObjList.find(u"LICHT_FLUR"_s), obj.get());
}

} // namespace

} // namespace quintor
