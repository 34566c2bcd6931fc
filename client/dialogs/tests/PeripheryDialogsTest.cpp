// The connection, connection-list, options, bitmap-folder, about and message
// windows driven offscreen.

#include "client/dialogs/ConListF.h"
#include "client/dialogs/ConnectF.h"
#include "client/dialogs/OptionsF.h"
#include "client/dialogs/ShowMesF.h"
#include "client/dialogs/tests/DialogTestSupport.h"
#include "testsupport/qt/WindowChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace lumara {

namespace {

using DialogTest::Script;
using DialogTest::Shoot;

// Returns the texts in row order, so a comparison checks the order as well as the ticks.
QStringList Ticked(QListWidget* list) {
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    return ticked;
}

TEST(ConnectF, AddressWithPortIsSplitOnOk) {
    TConfig config;
    config.IPAdrCent = QStringLiteral("192.168.0.10");
    TConnectF dialog(nullptr, config, {QStringLiteral("10.1.1.5")});
    // The address field accepts address and port together. OK cuts the text at the colon, so the
    // port becomes 2111 although the port field was not touched.
    dialog.centralAddressEdit()->setText(QStringLiteral("127.0.0.1:2111"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.config().IPAdrCent, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dialog.config().IPPortCent, 2111);
    EXPECT_TRUE(dialog.config().IPAdrOwn.isEmpty()) << "none chosen";
    dialog.show();
    Shoot(dialog, QStringLiteral("lumara-connect"));
}

// Tries each port field with a bad value in turn, with a fresh dialog so that one case leaves
// nothing behind for the next.
TEST(ConnectF, FaultyPortKeepsTheDialogAndChangesNothing) {
    TConfig config;
    config.IPAdrCent = QStringLiteral("192.168.0.10");
    config.IPPortCent = 2110;
    for (const char* faulty : {"IPPortCentEd", "IPPortOwnEd"}) {
        TConnectF dialog(nullptr, config, {QStringLiteral("10.1.1.5"), QStringLiteral("10.1.1.6")});
        dialog.show();
        // A valid new address goes in beside the bad port. If OK applied fields one by one before
        // checking the ports, config() would already show 10.0.0.9.
        dialog.centralAddressEdit()->setText(QStringLiteral("10.0.0.9"));
        // "21a" starts with digits, so a parser that stops at the first letter would wrongly take
        // it as 21.
        dialog.findChild<QLineEdit*>(QString::fromLatin1(faulty))->setText(QStringLiteral("21a"));
        // The message box is modal and would block ClickOk, so its answer is scripted first.
        Script script;
        script.expectMessage();
        ClickOk(dialog);
        EXPECT_EQ(script.messages, QStringList{QStringLiteral("Ungültige Portangabe")});
        EXPECT_TRUE(dialog.isVisible()) << faulty;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.config().IPAdrCent, QStringLiteral("192.168.0.10")) << "applied before the check";
        EXPECT_EQ(dialog.config().IPPortCent, 2110);
        dialog.reject();
    }
}

// Compares the connection fields alone; TConfig also holds view options, which do not matter to
// this dialog's result.
bool SameConnection(const TConfig& a, const TConfig& b) {
    return a.IPAdrCent == b.IPAdrCent && a.IPPortCent == b.IPPortCent && a.IPAdrOwn == b.IPAdrOwn &&
           a.IPPortOwn == b.IPPortOwn && a.AutoConnect == b.AutoConnect;
}

// The dialog shows the stored own address (nothing ticked when none is stored,
// however many addresses the machine has), and OK with nothing changed takes
// nothing; what the user ticks or unticks is taken as chosen.
TEST(ConnectF, ShowsTheStoredOwnAddressAndTakesOnlyWhatWasChanged) {
    const QStringList one{QStringLiteral("10.1.1.5")};
    const QStringList two{QStringLiteral("10.1.1.5"), QStringLiteral("10.1.1.6")};
    // machine is the address list handed to the dialog and ticked the rows expected to be checked.
    // A stored address that the machine lacks, such as "localhost" here, must still be listed and
    // ticked, or OK would lose it. An own port of 0 must come back as 0 and not as a default.
    struct Case {
        const char* name;
        QString central, own;
        int ownPort;
        QStringList machine;
        QStringList ticked;
    } cases[] = {
        {"none stored, one address", QStringLiteral("127.0.0.1"), {}, 3100, one, {}},
        {"none stored, two", QStringLiteral("10.1.1.1"), {}, 3100, two, {}},
        {"engine on localhost", QStringLiteral("localhost"), {}, 3100, two, {}},
        {"one of the machine's", QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.6"), 3100, two,
         {QStringLiteral("10.1.1.6")}},
        {"another one", QStringLiteral("10.1.1.1"), QStringLiteral("localhost"), 3100, two,
         {QStringLiteral("localhost")}},
        {"own port 0", QStringLiteral("10.1.1.1"), {}, 0, one, {}},
    };
    for (const Case& c : cases) {
        TConfig config;
        config.IPAdrCent = c.central;
        config.IPAdrOwn = c.own;
        config.IPPortOwn = c.ownPort;
        // The addresses are passed in, so these cases do not depend on the network of the computer
        // running the tests.
        TConnectF dialog(nullptr, config, c.machine);
        EXPECT_EQ(Ticked(dialog.hostList()), c.ticked) << c.name;
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        // Guards against OK filling in something the user never chose, such as the machine's
        // single address.
        EXPECT_TRUE(SameConnection(dialog.config(), config)) << c.name;
    }

    TConfig config;
    config.IPAdrCent = QStringLiteral("10.1.1.1");
    TConnectF chosen(nullptr, config, two);
    // The list allows several ticks but the configuration holds one own address, so the order of
    // the rows decides.
    chosen.hostList()->item(0)->setCheckState(Qt::Checked);
    chosen.hostList()->item(1)->setCheckState(Qt::Checked);
    ClickOk(chosen);
    EXPECT_EQ(chosen.config().IPAdrOwn, QStringLiteral("10.1.1.6")); // the last ticked
    config.IPAdrOwn = QStringLiteral("10.1.1.6");
    TConnectF unticked(nullptr, config, two);
    // Row 1 is the stored 10.1.1.6. Unticking it must empty the address and not fall back to the
    // other row.
    unticked.hostList()->item(1)->setCheckState(Qt::Unchecked);
    ClickOk(unticked);
    EXPECT_TRUE(unticked.config().IPAdrOwn.isEmpty()) << "none chosen any more";
    // Unlike the lists above, this reads the real machine, which therefore needs at least one IPv4
    // address.
    EXPECT_FALSE(LocalIPv4Addresses().isEmpty());
}

TEST(ConListF, NewChangeDeleteAndOrderBackIntoTheList) {
    std::vector<TConnectionEntry> list;
    // The entries own their objects through unique_ptr and cannot be copied, so they are pushed
    // one by one instead of given in an initializer list.
    list.push_back({QStringLiteral("Haus"), std::make_unique<TConObj>(TConObj{QStringLiteral("10.0.0.1")})});
    list.push_back({QStringLiteral("Ferien"), std::make_unique<TConObj>(TConObj{QStringLiteral("10.0.0.2:2111")})});
    {
        TConListF dialog(nullptr, list);
        dialog.show();
        // The mode follows the actions: the dialog opens showing the first entry, NewBt switches
        // to "Neu", SaveBt returns to "Anzeigen", and typing into a field of a shown entry
        // switches to "Ändern" without any button.
        EXPECT_EQ(dialog.modeText(), QStringLiteral("Anzeigen"));
        EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("Haus"));
        ClickChild(dialog, "NewBt");
        EXPECT_EQ(dialog.modeText(), QStringLiteral("Neu"));
        dialog.nameEdit()->setText(QStringLiteral("Büro"));
        dialog.urlEdit()->setText(QStringLiteral("10.0.0.3"));
        ClickChild(dialog, "SaveBt");
        EXPECT_EQ(dialog.modeText(), QStringLiteral("Anzeigen"));
        dialog.urlEdit()->setText(QStringLiteral("10.0.0.33"));
        EXPECT_EQ(dialog.modeText(), QStringLiteral("Ändern"));
        ClickChild(dialog, "SaveBt");
        Shoot(dialog, QStringLiteral("lumara-conlist"));
        // reordered as by dragging: "Ferien" to the top
        QListWidgetItem* item = dialog.connections()->takeItem(1);
        // takeItem hands the item to the caller and insertItem gives it back to the widget. The
        // rows go from Haus, Ferien, Büro to Ferien, Haus, Büro; deleting row 1 then leaves
        // Ferien, Büro.
        dialog.connections()->insertItem(0, item);
        dialog.connections()->setCurrentRow(1); // "Haus"
        ClickChild(dialog, "DeleteBt");
        dialog.accept();
    }
    // Checked after the dialog is gone: the new order, the deletion and the second address of
    // "Büro" must all have reached the caller's list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, QStringLiteral("Ferien"));
    EXPECT_EQ(list[0].Object->URL, QStringLiteral("10.0.0.2:2111"));
    EXPECT_EQ(list[1].Name, QStringLiteral("Büro"));
    EXPECT_EQ(list[1].Object->URL, QStringLiteral("10.0.0.33"));

    std::vector<TConnectionEntry> empty;
    TConListF none(nullptr, empty);
    // With nothing to show, the dialog starts by asking for a new entry.
    EXPECT_TRUE(none.newMode());
}

TEST(OptionsF, OkTakesTheBoxesCancelOnlyTheBitmapLock) {
    TConfig config;
    config.StartView = QStringLiteral("Weg");
    config.NoBitmapLock = true;
    // Starts as true so that the callback's false can be told from no call at all.
    bool told = true;
    {
        TOptionsF dialog(nullptr, config, {QStringLiteral("Wohnen"), QStringLiteral("Keller")},
                         [&](bool on) { told = on; });
        dialog.show();
        EXPECT_EQ(dialog.startViewChoice()->currentIndex(), -1); // no longer listed
        // The box starts ticked, so the click clears it. It acts at once: the callback and
        // config() both have the new value before OK or cancel.
        dialog.box(QStringLiteral("NoBitmapLockCB"))->click();
        EXPECT_FALSE(told);
        EXPECT_FALSE(dialog.config().NoBitmapLock);
        // the all-objects option says when it acts
        auto* hint = dialog.findChild<QLabel*>(QStringLiteral("AllObjectsViewHintLb"));
        ASSERT_NE(hint, nullptr);
        // isVisible is true only when the window is shown too, which is why show() comes earlier.
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Nur ohne Benutzer oder für Benutzer ohne")));
        EXPECT_EQ(dialog.box(QStringLiteral("AllObjectsViewCB"))->toolTip(), hint->text());
        Shoot(dialog, QStringLiteral("lumara-options"));
        dialog.reject();
    }
    // Opened without the callback, which is optional.
    TOptionsF dialog(nullptr, config, {QStringLiteral("Wohnen"), QStringLiteral("Keller")});
    dialog.box(QStringLiteral("OnlyOneWinCB"))->setChecked(true);
    ClickOk(dialog);
    EXPECT_TRUE(dialog.config().OnlyOneWin);
    EXPECT_EQ(dialog.config().StartView, QString()); // a missing start view is stored empty
}

TEST(SettingsF, BitmapFolderKeepsItsCase) {
    QTemporaryDir chosen;
    TSettingsF dialog(nullptr, QStringLiteral("/srv/Bilder"));
    EXPECT_EQ(dialog.folderEdit()->text(), QStringLiteral("/srv/Bilder"));
    {
        Script script;
        script.expect([&](QDialog& d) {
            auto* chooser = qobject_cast<QFileDialog*>(&d);
            ASSERT_NE(chooser, nullptr);
            chooser->selectFile(chosen.path());
            // accept is protected in QFileDialog but public in QDialog. The call through the base
            // still reaches the override, since accept is virtual.
            static_cast<QDialog*>(chooser)->accept();
        });
        ClickChild(dialog, "SearchBMPBtn");
    }
    EXPECT_EQ(dialog.folderEdit()->text(), chosen.path());
    // Capital letters in the typed path must survive, because /home/anna/bilder would be another
    // folder on a case-sensitive file system.
    dialog.folderEdit()->setText(QStringLiteral("/home/Anna/Bilder"));
    dialog.show();
    Shoot(dialog, QStringLiteral("lumara-bitmaps"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.dirBMP(), QStringLiteral("/home/Anna/Bilder"));
}

TEST(InfoF, VersionAndRelease) {
    TInfoF info;
    info.show();
    // Both texts are fixed here, so a new version or release has to be entered in this test as
    // well.
    EXPECT_EQ(info.versionText(), QStringLiteral("2.76"));
    EXPECT_EQ(info.releaseText(), QStringLiteral("201118"));
    Shoot(info, QStringLiteral("lumara-info"));
}

TEST(ShowMesF, WaitsForOkOrClosesAfterItsTicks) {
    TShowMesF untimed;
    // The last argument is the number of ticks before the window closes: 0 keeps it open and shows
    // OK. The argument before it asks for OK on a timed window, as the third window shows with 1
    // and 3.
    untimed.ShowPgmMessage(QStringLiteral("Fenster offen"), 0, 0);
    EXPECT_TRUE(untimed.okShown());
    EXPECT_EQ(untimed.messageText(), QStringLiteral("Fenster offen"));
    Shoot(untimed, QStringLiteral("lumara-meldung"));

    TShowMesF timed;
    timed.ShowPgmMessage(QStringLiteral("Gleich weg"), 0, 3);
    EXPECT_FALSE(timed.okShown());
    EXPECT_TRUE(timed.isVisible());
    // WaitFor runs the event loop, without which the timer would not tick.
    EXPECT_TRUE(DialogTest::WaitFor([&] { return !timed.isVisible(); }));
    // The window without ticks must outlast the timed one.
    EXPECT_TRUE(untimed.isVisible());

    TShowMesF withOk;
    withOk.ShowPgmMessage(QStringLiteral("Mit OK"), 1, 3);
    EXPECT_TRUE(withOk.okShown());
}

} // namespace

} // namespace lumara
