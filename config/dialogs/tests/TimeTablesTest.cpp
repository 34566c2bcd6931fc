// The macro-time and presence grids: what their editors refuse and what OK keeps.
#include "config/dialogs/AnwSimF.h"
#include "config/dialogs/MakroTimesF.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProjectFileReader.h"
#include "config/model/TypeTables.h"
#include "controls/ClockInpE.h"
#include "controls/ModalRun.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

namespace {

void TypeTime(TimeGridDialog& d, int row, int column, const QString& typed) {
    d.selectCell(row, column);
    auto* entry = static_cast<TClockInpE*>(d.editor(column));
    entry->clear();
    entry->setCursorPosition(0);
    QTest::keyClicks(entry, typed);
}

class TimeTables : public ::testing::Test {
protected:
    void SetUp() override {
        m.InitDayList();
        m.setPrompts(&prompts);
        macro("GUTE_NACHT");
        PPSObj intern = macro("INTERN");
        intern->InternObj = 1;
        device("LAMPE", 2, 1, 0, u'U', "Licht;1Z:aus;2Z:an");
        device("DIMMER", 40005, 1, 0);
        device("ROLLO", 2, 1300, 0);
        device("FUNK", 2, 1, 301);
        PPSObj loose = CreateObj(m, QStringLiteral("OHNE_KANAL"), false, false);
        loose->HdwTyp = 1; // no channel: never offered
    }
    PPSObj macro(const char* name) {
        PPSObj o = CreateObj(m, QString::fromUtf8(name), false, false);
        o->ObjArt = u'M';
        return o;
    }
    void device(const char* name, int valCode, int devCode, unsigned devId, QChar art = u'N', const char* typInfo = "") {
        PPSObj o = CreateObj(m, QString::fromUtf8(name), false, false);
        o->HdwTyp = 1;
        o->ValCode = valCode;
        o->DevCode = devCode;
        o->ObjArt = art;
        o->TypInfo = QString::fromUtf8(typInfo);
        PPSModul mod = CreateModule(m, QStringLiteral("M_") + QString::fromUtf8(name));
        PDevice d = AddDevice(m, mod, QStringLiteral("D_") + QString::fromUtf8(name));
        d->DevID = devId;
        d->ObjP = o;
        o->DeviceP = d;
    }

    ProjectModel m;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
};

TEST_F(TimeTables, MacroTimeEntriesRefusedOrTakenAsTheyStand) {
    struct Case {
        const char* typed;
        const char* cell; // nullptr: refused, the cell keeps "07:00:00"
    };
    const Case cases[] = {{"SA", "Sonnenaufgang"}, {"SU", "Sonnenuntergang"}, {"", ""},      {"0815", nullptr},
                          {"2", nullptr},         {"123005", "12:30:05"}, {"231500", "23:15:00"}};
    for (const Case& c : cases) {
        m.MakroTimeList.clear();
        m.MakroTimeList.add(QStringLiteral("Täglich;07:00:00;GUTE_NACHT"));
        prompts.messages.clear();
        TMakroTimesF d(m, prompts);
        TypeTime(d, 0, 1, QString::fromUtf8(c.typed));
        const bool ok = d.leaveEditor();
        EXPECT_EQ(ok, c.cell != nullptr) << c.typed;
        EXPECT_EQ(d.cellText(0, 1), QString::fromUtf8(c.cell ? c.cell : "07:00:00")) << c.typed;
        EXPECT_EQ(prompts.messages.contains(QStringLiteral("Ungültige Uhrzeit")), c.cell == nullptr) << c.typed;
    }
}

TEST_F(TimeTables, MacroGridRowsOffersAndOk) {
    for (int i = 0; i < 20; ++i)
        m.MakroTimeList.add(QStringLiteral("Montag;0%1:00:00;GUTE_NACHT").arg(i % 10));
    TMakroTimesF d(m, prompts);
    EXPECT_EQ(d.rowCount(), 22);
    EXPECT_EQ(d.makroCB()->count(), 1); // not the internal object, not the devices
    d.selectCell(0, 1);
    EXPECT_TRUE(d.delBtn()->isEnabled());
    d.selectCell(21, 0); // one of the last two rows: a spare row is added
    EXPECT_EQ(d.rowCount(), 23);
    d.selectCell(3, 0);
    d.pressDeleteRow();
    EXPECT_EQ(d.rowCount(), 23);
    EXPECT_TRUE(d.cellText(22, 0).isEmpty());
    d.selectCell(0, 2);
    d.pressOk();
    // The deleted row is gone; the row that only got a day when passed through is dropped.
    EXPECT_EQ(m.MakroTimeList.count(), 19);
    EXPECT_EQ(m.MakroTimeList.text(3), QStringLiteral("Montag;04:00:00;GUTE_NACHT"));
}

TEST_F(TimeTables, PresenceRulesOfTheEditors) {
    m.AnwSimList.add(QStringLiteral("Täglich;Sonnenuntergang;;LAMPE;an;;"));
    m.AnwSimList.add(QStringLiteral("Montag;10:00:00;11:00:00;ROLLO;;00:01:00;00:02:00"));
    TAnwSimF d(m, prompts);
    QStringList devices;
    for (int i = 0; i < d.objCB()->count(); ++i)
        devices.append(d.objCB()->itemText(i));
    EXPECT_EQ(devices, (QStringList{QStringLiteral("DIMMER"), QStringLiteral("LAMPE"), QStringLiteral("ROLLO")}));

    // Sunset to sunrise cannot be entered.
    TypeTime(d, 0, TAnwSimF::To, QStringLiteral("SA"));
    EXPECT_FALSE(d.leaveEditor());
    EXPECT_TRUE(prompts.messages.last().startsWith(QStringLiteral("Die von-Uhrzeit muss immer kleiner sein")));
    EXPECT_EQ(d.clockBisEdt()->text(), QStringLiteral("23:59:00"));
    EXPECT_TRUE(d.cellText(0, TAnwSimF::To).isEmpty());

    // The values a device offers.
    d.selectCell(0, TAnwSimF::Action);
    EXPECT_EQ(d.valCB()->count(), 2);
    EXPECT_TRUE(d.FillValueCombo(QStringLiteral("DIMMER")));
    EXPECT_EQ(d.valCB()->count(), 6);
    EXPECT_FALSE(d.FillValueCombo(QStringLiteral("UNBEKANNT")));

    // Another device empties the action; a drive also the durations.
    d.selectCell(0, TAnwSimF::Device);
    d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("DIMMER")));
    d.selectCell(1, TAnwSimF::Device);
    EXPECT_TRUE(d.cellText(0, TAnwSimF::Action).isEmpty());
    d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("LAMPE")));
    d.selectCell(1, TAnwSimF::Day);
    EXPECT_EQ(d.cellText(1, TAnwSimF::DurationFrom), QStringLiteral("00:01:00")); // LAMPE is no drive
    d.selectCell(1, TAnwSimF::Device);
    d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("ROLLO")));
    d.selectCell(1, TAnwSimF::Day);
    EXPECT_TRUE(d.cellText(1, TAnwSimF::DurationFrom).isEmpty());

    // An invalid duration is refused.
    TypeTime(d, 1, TAnwSimF::DurationTo, QStringLiteral("12"));
    EXPECT_FALSE(d.leaveEditor());
    EXPECT_TRUE(d.cellText(1, TAnwSimF::DurationTo).isEmpty()); // emptied for the drive, and still empty

    // OK keeps rows with day, from, device and action; rows without a to-time or durations
    // stay; the row without an action is named and dropped once the user agrees.
    d.selectCell(0, TAnwSimF::Action);
    d.valCB()->setCurrentIndex(3);
    d.selectCell(0, TAnwSimF::Day);
    Shot(d, QStringLiteral("presence-rules"));
    prompts.answers = {MessageAnswer::Yes};
    d.pressOk();
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("Zeile 2 (ROLLO): ohne Aktion")))
        << prompts.messages.last().toStdString();
    ASSERT_EQ(m.AnwSimList.count(), 1);
    // The to-entry was left holding 23:59:00, which the next leave wrote.
    EXPECT_EQ(m.AnwSimList.text(0), QStringLiteral("Täglich;Sonnenuntergang;23:59:00;DIMMER;3;;"));
}

TEST_F(TimeTables, TabWritesTheCellAndMovesOn) {
    TMakroTimesF macros(m, prompts);
    macros.show();
    macros.selectCell(0, 1);
    macros.clockEdt()->setCursorPosition(0);
    QTest::keyClicks(macros.clockEdt(), QStringLiteral("071500"));
    QTest::keyClick(macros.clockEdt(), Qt::Key_Tab);
    EXPECT_EQ(macros.cellText(0, 1), QStringLiteral("07:15:00"));
    EXPECT_EQ(macros.currentColumn(), 2);
    QTest::keyClick(macros.makroCB(), Qt::Key_Tab); // from the macro column to the next row
    EXPECT_EQ(macros.currentRow(), 1);
    EXPECT_EQ(macros.currentColumn(), 0);

    TAnwSimF presence(m, prompts);
    presence.show();
    presence.selectCell(0, TAnwSimF::Day);
    QTest::keyClick(presence.tagCB(), Qt::Key_Tab); // the day editor does not advance
    EXPECT_EQ(presence.currentColumn(), TAnwSimF::Day);
}

// An empty device list says why: only objects bound to an actor channel are offered.
TEST_F(TimeTables, AnEmptyDeviceListSaysWhy) {
    TAnwSimF offered(m, prompts);
    EXPECT_EQ(offered.findChild<QLabel*>(QStringLiteral("NoDevicesLb")), nullptr);

    ProjectModel bare; // a macro and an object without a channel: nothing to switch
    bare.InitDayList();
    CreateObj(bare, QStringLiteral("GUTE_NACHT"), false, false)->ObjArt = u'M';
    CreateObj(bare, QStringLiteral("OHNE_KANAL"), false, false)->HdwTyp = 1;
    TAnwSimF d(bare, prompts);
    d.show();
    EXPECT_EQ(d.objCB()->count(), 0);
    const QLabel* note = d.findChild<QLabel*>(QStringLiteral("NoDevicesLb"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Keine Geräte zur Auswahl"))) << note->text().toStdString();
    Shot(d, QStringLiteral("presence-no-devices"));
}

TEST_F(TimeTables, ThePresenceSwitchExistsOnceTheTableHasRows) {
    SetModalHook([](QDialog& dialog) {
        auto& d = static_cast<TAnwSimF&>(dialog);
        d.pressOk();
        return d.result();
    });
    EXPECT_TRUE(TAnwSimF::execute(m, prompts, nullptr));
    EXPECT_FALSE(m.ObjList.contains(QStringLiteral("Anwesenheitssimulation"))); // no rows
    m.AnwSimList.add(QStringLiteral("Täglich;10:00:00;;LAMPE;an;;"));
    EXPECT_TRUE(TAnwSimF::execute(m, prompts, nullptr));
    SetModalHook({});
    EXPECT_EQ(m.AnwSimList.count(), 1);
    ASSERT_TRUE(m.AnwSimObj);
    EXPECT_EQ(m.AnwSimObj->ObjNam, QStringLiteral("Anwesenheitssimulation"));
}

// The example home's presence simulation as a user edits it: the dimmer's action cell
// offers its levels and takes a typed one, and the row is kept on OK with it; a row
// OK cannot keep is named and kept while the user says No; Escape and "Abbruch" ask
// before they throw changes away.
TEST(PresenceOfTheExampleHome, TheDimmersRowIsKeptWithItsActionAndNothingGoesWithoutAQuestion) {
    ProjectModel home;
    ProgramSettings settings;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    home.setPrompts(&prompts);
    home.InitGlobalDefs();
    home.InitDayList();
    LoadStateInfoList(home);
    LoadTypStrRec(home);
    RebuildTypList(home);
    ASSERT_EQ(LoadProjectFile(home, settings, QStringLiteral(HA_SOURCE_DIR "/examples/home/Haus.SPG")),
              LoadResult::Loaded)
        << prompts.all().toStdString();
    ASSERT_EQ(home.AnwSimList.count(), 1);
    const QString stored = home.AnwSimList.text(0);
    prompts.clear();
    {
        TAnwSimF d(home, prompts);
        d.show();
        ASSERT_NE(d.cancelBtn(), nullptr);
        EXPECT_FALSE(d.cancelBtn()->toolTip().isEmpty());
        // Row 2: the dimmer from sunset to 23:00 at a level from its list.
        d.selectCell(1, TAnwSimF::Day);
        d.tagCB()->setCurrentIndex(d.tagCB()->findText(QStringLiteral("Täglich")));
        TypeTime(d, 1, TAnwSimF::From, QStringLiteral("SU"));
        TypeTime(d, 1, TAnwSimF::To, QStringLiteral("230000"));
        d.selectCell(1, TAnwSimF::Device);
        d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("Dimmer_Esstisch")));
        d.selectCell(1, TAnwSimF::Action);
        ASSERT_TRUE(d.valCB()->isVisible());
        EXPECT_EQ(d.valCB()->count(), 101); // 0 to 100
        d.valCB()->setCurrentIndex(d.valCB()->findText(QStringLiteral("60")));
        // Row 3: a level typed, out of range first.
        d.selectCell(2, TAnwSimF::Day);
        d.tagCB()->setCurrentIndex(d.tagCB()->findText(QStringLiteral("Montag")));
        TypeTime(d, 2, TAnwSimF::From, QStringLiteral("060000"));
        d.selectCell(2, TAnwSimF::Device);
        d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("Dimmer_Esstisch")));
        d.selectCell(2, TAnwSimF::Action);
        ASSERT_TRUE(d.valCB()->isEditable());
        d.valCB()->lineEdit()->clear();
        QTest::keyClicks(d.valCB()->lineEdit(), QStringLiteral("150"));
        EXPECT_FALSE(d.leaveEditor());
        EXPECT_TRUE(prompts.all().startsWith(QStringLiteral("Ungültiger Wert \"150\"")))
            << prompts.all().toStdString();
        EXPECT_TRUE(d.cellText(2, TAnwSimF::Action).isEmpty());
        prompts.clear();
        d.valCB()->lineEdit()->clear();
        QTest::keyClicks(d.valCB()->lineEdit(), QStringLiteral("35"));
        QTest::keyClick(d.valCB()->lineEdit(), Qt::Key_Tab); // written, on to the next cell
        EXPECT_EQ(d.cellText(2, TAnwSimF::Action), QStringLiteral("35"));
        EXPECT_EQ(d.currentColumn(), TAnwSimF::DurationFrom);
        // Row 4: a device without an action.
        d.selectCell(3, TAnwSimF::Day);
        TypeTime(d, 3, TAnwSimF::From, QStringLiteral("070000"));
        d.selectCell(3, TAnwSimF::Device);
        d.objCB()->setCurrentIndex(d.objCB()->findText(QStringLiteral("Licht_Wohnzimmer")));
        d.selectCell(3, TAnwSimF::Day);
        Shot(d, QStringLiteral("presence-example-home"));

        // Escape asks; No keeps the window and its rows.
        prompts.answers = {MessageAnswer::No};
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(prompts.messages.value(0).startsWith(
            QStringLiteral("Die Änderungen an der Anwesenheitssimulation")));
        EXPECT_EQ(d.cellText(1, TAnwSimF::Device), QStringLiteral("Dimmer_Esstisch"));
        // OK names the row it cannot keep; No keeps the window and the table as it was.
        const auto button = [&d](const QString& text) {
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == text) return b;
            return static_cast<QPushButton*>(nullptr);
        };
        ASSERT_NE(button(QStringLiteral("&OK")), nullptr);
        prompts.answers = {MessageAnswer::No};
        QTest::mouseClick(button(QStringLiteral("&OK")), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(prompts.messages.size(), 2);
        EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("Zeile 4 (Licht_Wohnzimmer): ohne Aktion")))
            << prompts.messages[1].toStdString();
        EXPECT_EQ(home.AnwSimList.texts(), QStringList{stored});
        // Yes keeps the others, the dimmer's rows with their actions.
        prompts.answers = {MessageAnswer::Yes};
        QTest::mouseClick(button(QStringLiteral("&OK")), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(home.AnwSimList.texts(),
              (QStringList{stored, QStringLiteral("Täglich;Sonnenuntergang;23:00:00;Dimmer_Esstisch;60;;"),
                           QStringLiteral("Montag;06:00:00;;Dimmer_Esstisch;35;;")}));

    // Unchanged, "Abbruch" closes at once; changed, it asks, and Yes leaves the table as it was.
    const QStringList kept = home.AnwSimList.texts();
    prompts.clear();
    {
        TAnwSimF d(home, prompts);
        d.show();
        QTest::mouseClick(d.cancelBtn(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.all().toStdString();
    }
    {
        TAnwSimF d(home, prompts);
        d.show();
        d.selectCell(0, TAnwSimF::Day);
        d.pressDeleteRow();
        prompts.answers = {MessageAnswer::Yes};
        QTest::mouseClick(d.cancelBtn(), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(prompts.messages.size(), 1);
    }
    EXPECT_EQ(home.AnwSimList.texts(), kept);
}

} // namespace

} // namespace quintor
