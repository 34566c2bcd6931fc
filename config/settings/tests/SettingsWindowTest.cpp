/*
 * Operates a TEinstellF through its controls and checks what reaches the ProjectModel, the
 * ProgramSettings and the recorded messages. Each test starts with a fresh project, a temporary
 * program folder holding the place file, and a queue of answers for the input prompts. Data passes
 * both ways: what a test puts into the model directly appears in the lists after a Fill method or
 * after hiding and showing the window, while page input such as the app access or the directories
 * is stored when the page is left. Tests therefore turn pages to trigger the storing, not merely
 * to look at them.
 */
#include "config/model/ProjectMode.h"
#include "config/settings/EinstellF.h"
#include "testsupport/windows/EinstellFControls.h"

#include "testsupport/config/QueuedPrompts.h"
#include "testsupport/qt/TempXdg.h"
#include "config/model/MultiProjectBlock.h"
#include "config/model/ObjectOperations.h"
#include "config/model/ProgramSettings.h"
#include "config/settings/PlaceList.h"
#include "config/settings/ProjectEdits.h"
#include "controls/ExtListBox.h"
#include "testsupport/qt/ExtListBoxTestAccess.h"
#include "testsupport/qt/ListTexts.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Owns all that the window works on. Members are constructed in the order declared, so xdg exists
// before the settings and the model; the window comes last and is created only in the
// constructor's body, when the model and the folders are ready.
class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest() {
        m.InitGlobalDefs();
        m.setPrompts(&prompts);
        s.ProgramDir = programDir.path();
        s.DataDir = programDir.path();
        // The copy has to be in place before the window is created and shown, so that its place
        // list has a file to read.
        QFile::copy(QStringLiteral(HA_SOURCE_DIR "/config/settings/files/GEOPOS.DAT"),
                    PlaceFileName(s.ProgramDir));
        CreateClockObj(m);
        window = std::make_unique<TEinstellF>(m, s, hooks, SettingsServices{});
        window->show();
    }
    ~SettingsWindowTest() override {
        // The window goes first, while the model still has its prompts; anything it does on
        // closing can then still use them.
        window.reset();
        m.setPrompts(nullptr);
    }
    EinstellFControls ui() { return EinstellFControls(*window); }
    // Queues one answer; a command that asks several times takes several of them, in the order
    // queued.
    void input(const char* text) { prompts.inputs.push_back(QString::fromUtf8(text)); }
    void picture(QWidget* page, const QString& name) {
        // Turning to the page also leaves the one shown before, with whatever storing that brings.
        ui().PageControl1->setCurrentWidget(page);
        EXPECT_TRUE(WritePicture(*window, QStringLiteral("shots/settings"), name));
    }

    TempXdgFolders xdg;
    QTemporaryDir programDir;
    QueuedPrompts prompts;
    ProjectModel m;
    ProgramSettings s;
    EditorHooks hooks;
    std::unique_ptr<TEinstellF> window;
};

TEST_F(SettingsWindowTest, NewViewRefusesEmptyAndTakenNamesAndAsksAgain) {
    ui().PageControl1->setCurrentWidget(ui().ViewsPg);
    input("Erdgeschoss");
    ui().NewAnsBtn->click();
    // One click uses up all three answers: the empty name and the taken one are each refused and
    // asked for again, and "Keller" ends the loop.
    input("");
    input("erdgeschoss");
    input("Keller");
    ui().NewAnsBtn->click();
    // Two messages in all, so the first view was accepted without one.
    EXPECT_EQ(prompts.messages, QStringList({SettingsTexts::noViewName(), SettingsTexts::viewExists()}));
    EXPECT_EQ(ListTexts(ui().AnsichtLB), QStringList({"Erdgeschoss", "Keller"}));
    EXPECT_EQ(m.ViewList.texts(), QStringList({"Erdgeschoss", "Keller"}));
    EXPECT_TRUE(ui().RenameBtn->isEnabled());
}

TEST_F(SettingsWindowTest, RenameViewRefusesLikeNewAndRewritesUserRights) {
    AddView(m, QStringLiteral("Erdgeschoss"), 1280, 1024);
    AddView(m, QStringLiteral("Keller"), 1280, 1024);
    auto* user = new TUserData;
    user->Views = QStringLiteral("Keller:1&");
    m.UserList.add(QStringLiteral("Anna"), user);
    // The views were added to the model directly, so the list has to be filled before a row can be
    // selected.
    window->FillViewLb();
    ui().AnsichtLB->setCurrentRow(1);
    // The view being renamed is Keller, so the name of the other view is refused even in capitals;
    // the blank after it counts as empty, and the third answer is taken.
    input("ERDGESCHOSS");
    input(" ");
    input("Untergeschoss");
    ui().RenameBtn->click();
    EXPECT_EQ(prompts.messages, QStringList({SettingsTexts::viewExists(), SettingsTexts::noViewName()}));
    EXPECT_EQ(m.ViewList.texts(), QStringList({"Erdgeschoss", "Untergeschoss"}));
    // user is the pointer that went into UserList, so this also shows the entry was changed in
    // place.
    EXPECT_EQ(user->Views, QStringLiteral("Untergeschoss:1&"));
}

TEST_F(SettingsWindowTest, ObjectAndMacroRefusals) {
    // Each case performs one refused command and names the single message it must give. As a
    // refusal changes nothing, the cases can run one after another on the same objects.
    struct Case {
        const char* what;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"rename to a taken name",
         [&] {
             ui().ObjLB->setCurrentItem(ui().ObjLB->findItems("Lampe", Qt::MatchExactly).first());
             // Differs from the existing "Luefter" only in case, which is enough to be taken.
             input("luefter");
             ui().RenameObjBtn->click();
         },
         SettingsTexts::objectExists()},
        {"reserved macro name",
         [&] {
             input("ANWESENHEITSSIMULATION");
             ui().NewMakroBtn->click();
         },
         SettingsTexts::reservedName()},
        {"delete a used object",
         [&] {
             // Nacht's macro line "Lampe:=1" uses this object, so the refusal lists Nacht on a
             // line of its own.
             ui().ObjLB->setCurrentItem(ui().ObjLB->findItems("Lampe", Qt::MatchExactly).first());
             ui().DeleteObjBtn->click();
         },
         SettingsTexts::objectInUse() + QStringLiteral(":\nNacht")},
        {"delete without a selection",
         [&] {
             ui().ObjLB->setCurrentItem(nullptr);
             // The Del key reaches the same command without a button. sendEvent delivers the event
             // before it returns, so a local one will do.
             QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             QApplication::sendEvent(ui().ObjLB, &del);
         },
         SettingsTexts::noEntrySelected()},
        {"rename without a selection",
         [&] {
             ui().ObjLB->setCurrentItem(nullptr);
             // The button waits for a selection; enabled anyway, it still refuses.
             EXPECT_FALSE(ui().RenameObjBtn->isEnabled());
             ui().RenameObjBtn->setEnabled(true);
             ui().RenameObjBtn->click();
         },
         SettingsTexts::noEntrySelected()},
    };
    CreateObj(m, QStringLiteral("Lampe"), true, false);
    CreateObj(m, QStringLiteral("Luefter"), true, false);
    CreateObj(m, QStringLiteral("Nacht"), true, false)->AnwList.add(QStringLiteral("Lampe:=1"));
    window->FillObjLb();
    // Taken after the objects are created and compared after each case, to show that a refused
    // command leaves ObjList alone.
    const QStringList before = m.ObjList.texts();
    for (Case& c : cases) {
        // Emptied so that each case is compared with its own message and not with those of earlier
        // cases.
        prompts.messages.clear();
        c.act();
        EXPECT_EQ(prompts.messages, QStringList{c.message}) << c.what;
        EXPECT_EQ(m.ObjList.texts(), before) << c.what;
    }
    // A longer name that begins with the reserved one is a macro like any other.
    input("Anwesenheitssimulation2");
    ui().NewMakroBtn->click();
    EXPECT_TRUE(m.ObjList.contains(QStringLiteral("Anwesenheitssimulation2")));
}

TEST_F(SettingsWindowTest, RenameObjectRewritesMacroLines) {
    CreateObj(m, QStringLiteral("Lampe"), true, false);
    const PPSObj night = CreateObj(m, QStringLiteral("Nacht"), true, false);
    night->AnwList.add(QStringLiteral("IF X=1 THEN Lampe:=1"));
    window->FillObjLb();
    // first() needs at least one hit, which is why the list is filled from the model beforehand.
    ui().ObjLB->setCurrentItem(ui().ObjLB->findItems("Lampe", Qt::MatchExactly).first());
    input("Licht Flur");
    ui().RenameObjBtn->click();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
    // The blank in the new name is written as '_' in the macro line, where blanks separate the
    // words; the list goes on showing "Licht Flur".
    EXPECT_EQ(night->AnwList.text(0), QStringLiteral("IF X=1 THEN Licht_Flur:=1"));
    EXPECT_EQ(ui().ObjLB->currentItem()->text(), QStringLiteral("Licht Flur"));
}

TEST_F(SettingsWindowTest, CommandsWithoutTheirWindowWaitDisabled) {
    // The hooks are still empty here, so none of these buttons has anything to open, and each must
    // say so in its tool tip.
    for (QPushButton* b : {ui().LayOutBtn, ui().ObjBearbBtn, ui().CopyBt, ui().TypDefBtn,
                           ui().SpecialMacrosBt, ui().MacroTimesBtn, ui().UsersBtn, ui().EmailBtn}) {
        window->UpdateButtons();
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        EXPECT_EQ(b->toolTip(), ComesLaterHint()) << b->text().toStdString();
    }
    // -1 is no row of the list, so the 0 expected at the end can only come from the hook being
    // called.
    int opened = -1;
    hooks.openViewEditor = [&](int index) { opened = index; };
    // The hook was set after the window was built, so the window has to be told to look at its
    // commands again.
    window->refreshCommands();
    AddView(m, QStringLiteral("Erdgeschoss"), 1280, 1024);
    window->FillViewLb();
    ui().AnsichtLB->setCurrentRow(0);
    window->UpdateButtons();
    ASSERT_TRUE(ui().LayOutBtn->isEnabled());
    ui().LayOutBtn->click();
    EXPECT_EQ(opened, 0);
}

TEST_F(SettingsWindowTest, PlaceListReadsBothDecimalSeparators) {
    ui().PageControl1->setCurrentWidget(ui().GeneralPg);
    // Stops the test when the file was not found or not read; the loop below would otherwise pass
    // over a list without places.
    ASSERT_GT(ui().PLZBox->count(), 30);
    // Entry 0 is "Benutzerdefiniert" (no place stored yet); every place after it reads.
    EXPECT_EQ(ui().PLZBox->itemText(0), UserDefinedPlace());
    for (int i = 1; i < ui().PLZBox->count(); ++i) {
        double lon = 0, lat = 0;
        EXPECT_TRUE(PlaceCoordinates(ui().PLZBox->itemText(i), lon, lat))
            << ui().PLZBox->itemText(i).toStdString();
    }
    // Matched by its beginning, because the item text runs on after the name with the blanks and
    // the coordinates.
    const int berlin = ui().PLZBox->findText(QStringLiteral("10115 Berlin"), Qt::MatchStartsWith);
    ASSERT_GE(berlin, 0);
    ui().PLZBox->setCurrentIndex(berlin);
    // Takes the coordinates out of the selected entry into the settings and the labels; the label
    // shows four decimals, so 13.40 reads "13.4000".
    window->ReadGeoPos();
    EXPECT_DOUBLE_EQ(s.GeoLongitude, 13.40);
    EXPECT_DOUBLE_EQ(s.GeoLatitude, 52.52);
    EXPECT_EQ(ui().GeoLLb->text(), QStringLiteral("13.4000"));
    double lon = 0, lat = 0;
    // Comma and point may be mixed within one entry: "7,5" is read as 7.5 beside "50.25".
    EXPECT_TRUE(PlaceCoordinates(QStringLiteral("X;7,5;50.25"), lon, lat));
    EXPECT_DOUBLE_EQ(lon, 7.5);
    EXPECT_FALSE(PlaceCoordinates(QStringLiteral("X;sieben;50"), lon, lat));
    // "inf" is refused like any other word, so an infinite coordinate never gets out of an entry.
    EXPECT_FALSE(PlaceCoordinates(QStringLiteral("X;inf;50"), lon, lat));
}

// A new user's coordinates (the defaults) are no place of the list: the list shows
// "Benutzerdefiniert" beside them, also when an empty place was stored.
TEST_F(SettingsWindowTest, TheDefaultCoordinatesStandUnderUserDefined) {
    ui().PageControl1->setCurrentWidget(ui().GeneralPg);
    EXPECT_EQ(ui().PLZBox->currentText(), UserDefinedPlace());
    EXPECT_EQ(ui().GeoLLb->text(), QStringLiteral("10.5000"));
    EXPECT_EQ(ui().GeoBLb->text(), QStringLiteral("51.5000"));
    picture(ui().GeneralPg, QStringLiteral("general-default-place"));
    // With no place stored, filling the list must not only show the user-defined entry but also
    // write it back into the settings.
    s.GeoPlace.clear();
    window->FillPlaceList();
    EXPECT_EQ(ui().PLZBox->currentText(), UserDefinedPlace());
    EXPECT_EQ(s.GeoPlace, UserDefinedPlace());
}

// Coordinates typed in the sun-time dialog switch the place list to
// "Benutzerdefiniert" at once, and leaving the page keeps it.
TEST_F(SettingsWindowTest, TypedCoordinatesSwitchThePlaceToUserDefined) {
    hooks.dialogNames = {DialogNames::SunTimes};
    // Stands in for the sun-time dialog: it changes the settings the window works on, and the
    // window has to pick up the new values after the call.
    hooks.openDialog = [this](const QString& name) {
        EXPECT_EQ(name, DialogNames::SunTimes);
        // As the program does when the dialog reports typed coordinates.
        s.GeoLongitude = 8.25;
        s.GeoLatitude = 49.5;
        s.GeoPlace = UserDefinedPlace();
        return true;
    };
    window->refreshCommands();
    ui().PageControl1->setCurrentWidget(ui().GeneralPg);
    const int berlin = ui().PLZBox->findText(QStringLiteral("10115 Berlin"), Qt::MatchStartsWith);
    ASSERT_GE(berlin, 0);
    // A place from the list is chosen first, so that the switch to user-defined is a real change
    // and not the initial state.
    ui().PLZBox->setCurrentIndex(berlin);
    window->ReadGeoPos();
    emit ui().AstroBtn->clicked(); // the button's command, whether or not it is enabled yet
    EXPECT_EQ(ui().PLZBox->currentText(), UserDefinedPlace());
    EXPECT_EQ(ui().GeoLLb->text(), QStringLiteral("8.2500"));
    ui().PageControl1->setCurrentWidget(ui().DirectoriesPg); // leaves the general page
    EXPECT_EQ(s.GeoPlace, UserDefinedPlace());
    // Leaving the page must not read Berlin's coordinates from the list again; 8.25 would then
    // have become 13.40.
    EXPECT_DOUBLE_EQ(s.GeoLongitude, 8.25);
    picture(ui().GeneralPg, QStringLiteral("general-user-defined-place"));
}

// Dragging a view in the list reorders the project's views, the views themselves
// (pictures, colours) moving with their names.
TEST_F(SettingsWindowTest, ViewsAreReorderedByDragging) {
    for (const char* name : {"Erdgeschoss", "Obergeschoss", "Keller"}) AddView(m, QString::fromUtf8(name), 1280, 1024);
    // Marks one view with a picture, so the test can tell a moved view from a mere exchange of
    // names.
    m.ViewList.object(0)->BitmapNam = QStringLiteral("eg.png");
    window->FillViewLb();
    ui().PageControl1->setCurrentWidget(ui().ViewsPg);
    auto* list = dynamic_cast<TExtListBox*>(ui().AnsichtLB);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->dragEnabled());
    // sizeHintForRow gives -1 when it has no row to measure; at least 1 keeps the drop positions
    // below in proportion.
    const int row = qMax(1, list->sizeHintForRow(0));
    // AddView has already set the flag, so it is cleared to show that the drop sets it again.
    m.ProjectChanged = false;
    list->setCurrentRow(0);
    // Two and a half rows down is the middle of row 2. Erdgeschoss leaves row 0, the others move
    // up, and it lands in row 1 just before Keller.
    ExtListBoxTestAccess::dropAt(*list, 2 * row + row / 2); // onto "Keller": lands above it
    EXPECT_EQ(ListTexts(list), QStringList({QStringLiteral("Obergeschoss"), QStringLiteral("Erdgeschoss"), QStringLiteral("Keller")}));
    EXPECT_EQ(m.ViewList.texts(), ListTexts(list));
    EXPECT_EQ(m.ViewList.object(1)->Name, QStringLiteral("Erdgeschoss"));
    EXPECT_EQ(m.ViewList.object(1)->BitmapNam, QStringLiteral("eg.png"));
    EXPECT_TRUE(m.ProjectChanged);
    // Row 0 is Obergeschoss by now, as the first drop moved it up.
    list->setCurrentRow(0);
    ExtListBoxTestAccess::dropAt(*list, 10 * row); // below the last row: to the end
    EXPECT_EQ(m.ViewList.texts(), QStringList({QStringLiteral("Erdgeschoss"), QStringLiteral("Keller"), QStringLiteral("Obergeschoss")}));
    // What the window shows again after the next opening is the new order.
    window->hide();
    window->show();
    EXPECT_EQ(ListTexts(ui().AnsichtLB), m.ViewList.texts());
    picture(ui().ViewsPg, QStringLiteral("views-reordered"));
}

TEST_F(SettingsWindowTest, SecurityPageStoresTheAppAccess) {
    struct Case {
        // User and password are stored as one text with \x7f between them. Without a password the
        // separator is dropped too, and without a user nothing is stored, even if a password was
        // typed. The 'g' after \x7f is no hex digit, so the escape ends where it should.
        const char *user, *password, *stored;
    } cases[] = {{"app", "geheim", "app\x7fgeheim"}, {"app", "", "app"}, {"", "geheim", ""}};
    for (const Case& c : cases) {
        ui().PageControl1->setCurrentWidget(ui().SecdataPg);
        ui().AppUserEd->setText(QString::fromUtf8(c.user));
        ui().AppPasswEd->setText(QString::fromUtf8(c.password));
        // Leaving the page is what stores the two fields; there is no button for it.
        ui().PageControl1->setCurrentWidget(ui().GeneralPg);
        EXPECT_EQ(m.EinstData.AppUserPassw, QString::fromUtf8(c.stored)) << c.user << "/" << c.password;
    }
    // A double click on "Kennwort" shows the password and hides it again.
    auto* label = window->findChild<QLabel*>(QStringLiteral("PasswLb"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ui().AppPasswEd->echoMode(), QLineEdit::Password);
    // The first double click must give plain text and the second the hidden form again, so the
    // order of the two modes matters.
    for (QLineEdit::EchoMode expected : {QLineEdit::Normal, QLineEdit::Password}) {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &click);
        EXPECT_EQ(ui().AppPasswEd->echoMode(), expected);
    }
}

// Ticked, a project without gateways or mail account opened, unticked: the
// installation's own Hue bridge with its key and its mail account are back.
TEST_F(SettingsWindowTest, TheProjectModeBoxKeepsTheInstallationsGatewaysAndMail) {
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    auto* bridge = new THdwInterface;
    bridge->Name = QStringLiteral("Bridge");
    bridge->IType = 500;
    bridge->SysID = 5000;
    bridge->HdwAddr = key;
    m.HdwInterfList.add(bridge->Name, bridge);
    m.MailData.SMTPServer = QStringLiteral("smtp.haus.example");
    // A visit that finds the account (one that edits it is the project's, when it ticks the mode).
    window->hide();
    window->show();
    // The first round ticks the box, then empties the gateways and the mail account as opening
    // such a project would. The second round unticks it and leaves the loop before the emptying,
    // so the checks below see what the window brought back.
    for (const bool on : {true, false}) {
        ui().PageControl1->setCurrentWidget(ui().GeneralPg);
        ui().ProjectModeCB->setChecked(on);
        // The box takes effect when its page is left, so the mode is checked only after this.
        ui().PageControl1->setCurrentWidget(ui().ObjectsPg);
        EXPECT_EQ(ProjectCarriesSettings(m), on);
        if (!on) break;
        ClearInterfaceLists(m);
        m.MailData = {};
    }
    // Must hold before object(0) is read; a count of 2 would mean that the bridge was restored
    // twice.
    ASSERT_EQ(m.HdwInterfList.count(), 1);
    EXPECT_EQ(m.HdwInterfList.object(0)->HdwAddr, key);
    EXPECT_EQ(m.MailData.SMTPServer, QStringLiteral("smtp.haus.example"));
}

TEST_F(SettingsWindowTest, DirectoriesGetADelimiterAndTheDataFolderIsMade) {
    ui().PageControl1->setCurrentWidget(ui().DirectoriesPg);
    // The labels in upper case, umlauts included.
    QStringList labels;
    // findChildren also looks into nested widgets, so labels inside group boxes on the page are
    // found.
    for (const QLabel* label : ui().DirectoriesPg->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8("VERZEICHNIS FÜR BITMAPS :"))) << labels.join(u'|').toStdString();
    ui().SysLibBMPEdt->clear();
    ui().SysLibDATEdt->setText(xdg.data() + QStringLiteral("/Projekte"));
    ui().PageControl1->setCurrentWidget(ui().GeneralPg);
    // The delimiter is added to an empty path as well, which makes it "/".
    EXPECT_EQ(m.EinstData.SysLibBMP, QStringLiteral("/"));
    EXPECT_EQ(m.EinstData.SysLibDAT, xdg.data() + QStringLiteral("/Projekte/"));
    // The same folder is kept in two forms: SysLibDAT ends with the delimiter, DataDir does not.
    EXPECT_EQ(s.DataDir, xdg.data() + QStringLiteral("/Projekte"));
    EXPECT_TRUE(QFileInfo(s.DataDir).isDir());
}

TEST_F(SettingsWindowTest, EveryPageAsAPicture) {
    // Views, objects and a group are added so that the pictures show filled lists.
    AddView(m, QStringLiteral("Erdgeschoss"), 1280, 1024);
    AddView(m, QStringLiteral("Obergeschoss"), 1280, 1024);
    CreateObj(m, QStringLiteral("Licht_Kueche"), true, false);
    CreateObj(m, QStringLiteral("Heizung_Bad"), true, false);
    m.GroupList.add(QStringLiteral("Licht"));
    // Hiding and showing makes the window read the model again, which was filled behind its back.
    window->hide();
    window->show();
    ui().AnsichtLB->setCurrentRow(0);
    // Selecting a row from code does not emit itemClicked, so the click is signalled by hand.
    emit ui().AnsichtLB->itemClicked(ui().AnsichtLB->item(0));
    const std::pair<QWidget*, const char*> pages[] = {
        {ui().ViewsPg, "1-ansichten"},      {ui().ObjectsPg, "2-objekte"},
        {ui().MacroPg, "3-makros"},         {ui().GeneralPg, "4-allgemein"},
        {ui().DirectoriesPg, "5-verzeichnisse"}, {ui().SecdataPg, "6-sicherheit"},
        {ui().PCModeSettingsPg, "7-pc-modus"}};
    // picture turns to each page itself; the number in front of the name keeps the files in this
    // order when sorted.
    for (const auto& [page, name] : pages)
        picture(page, QString::fromLatin1(name));
}

} // namespace

} // namespace quintor
