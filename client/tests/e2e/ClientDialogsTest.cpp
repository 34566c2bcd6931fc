// The main window's configuration dialogs: what they store, read back from the
// client's settings and files.

#include "client/tests/e2e/ClientE2eFixture.h"

#include "client/dialogs/ConListF.h"
#include "client/dialogs/ConnectF.h"
#include "client/dialogs/OptionsF.h"
#include "testsupport/qt/WindowChild.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextStream>

namespace lumara {

namespace ClientE2e {
namespace {

// Drives the main window's dialogs through their actions and checks what the client has kept
// afterwards. A test queues a step with dialogs.expect and only then triggers the action, because
// a dialog nobody scripted is rejected and fails the test. The step fills in the dialog and leaves
// it; closing the client then stores its settings, so the results are read back after closeClient.
// Settings are read through the key opened here, under the same path the fixture's setting()
// writes to, while the connection list and Lumara.ini are read as files.
std::unique_ptr<SettingsKey> Key(const QString& name) {
    return SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\") + name, SettingsRoot::CurrentUser, false);
}

TEST_F(ClientE2eTest, ConnectionDialogStoresAddressAndPort) {
    // Without users in the project the tests script no sign-on dialog.
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    // a port that is no number: the message, and the dialog stays
    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TConnectF*>(&d);
        // A failed ASSERT inside a step leaves only that step; the test body goes on after
        // trigger().
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        form->centralAddressEdit()->setText(QStringLiteral("127.0.0.1"));
        form->centralPortEdit()->setText(QStringLiteral("zwei"));
        // Queued before the click, since the message box comes up while OK is being handled and
        // would otherwise be unscripted.
        dialogs.expectMessage(QStringLiteral("lumara-connect-badport"));
        ClickOk(*form);
        EXPECT_TRUE(form->isVisible());
        // The refused port keeps the dialog open, so the step has to end it itself; reject leaves
        // it without OK.
        form->reject();
    });
    client->action(QStringLiteral("ConnectionMP"))->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ungültige Portangabe")});

    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TConnectF*>(&d);
        ASSERT_NE(form, nullptr);
        form->centralAddressEdit()->setText(QStringLiteral("127.0.0.1:2111"));
        Shoot(*form, QStringLiteral("lumara-connect-dialog"));
        ClickOk(*form);
    });
    client->action(QStringLiteral("ConnectionMP"))->trigger();
    closeClient();
    auto key = Key(QStringLiteral("CONNECT"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readText(QStringLiteral("IPADRC")), QStringLiteral("127.0.0.1"));
    // The default 0 differs from 2111, so a value that was never stored fails here too.
    EXPECT_EQ(key->readInteger(QStringLiteral("IPPORTC"), 0), 2111);
}

// The connection dialog shows the stored settings (the stored engine address, the
// start argument's beside it as the session's; no own address stored: none
// ticked, whatever addresses the machine has) and, left by OK with nothing
// changed, writes nothing: Lumara.ini stays byte for byte as the last close wrote it.
TEST_F(ClientE2eTest, ConnectionDialogLeftByOkWritesNothing) {
    startEngine(false);
    // startClient writes ownAddress to IPADRO, so an empty one means no own address is stored.
    ownAddress.clear();
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    // This first run and close let the client write its own settings, so the later comparison
    // starts from a file it has already saved.
    closeClient();
    // Reads the file afresh at every call; the texts "unreadable" and "none" stand for a failed
    // read, and the check for "IPADRO=" below rules both out as the starting state.
    const auto iniBytes = [this] {
        for (const QString& file : clientFiles())
            if (file.endsWith(QStringLiteral("/Lumara.ini"))) {
                QFile ini(file);
                return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray("unreadable");
            }
        return QByteArray("none");
    };
    // Stored without a port, while the start argument carries one, so the dialog has a session
    // address to show beside the stored one.
    setting(QStringLiteral("CONNECT"), QStringLiteral("IPADRC"), QStringLiteral("127.0.0.1"));
    startClient();
    // Taken after startClient, which itself writes IPADRO and IPPORTO; an earlier copy could
    // differ for that reason alone.
    const QByteArray before = iniBytes();
    ASSERT_TRUE(before.contains("IPADRO=")) << before.toStdString();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    dialogs.expect([this](QDialog& d) {
        auto* form = qobject_cast<TConnectF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        EXPECT_EQ(form->centralAddressEdit()->text(), QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(form->sessionLabel()->isVisibleTo(form));
        EXPECT_EQ(form->sessionLabel()->text(),
                  QStringLiteral("In dieser Sitzung: 127.0.0.1:%1 (nicht gespeichert)").arg(port));
        // An empty list would let the loop below pass without checking anything.
        ASSERT_GT(form->hostList()->count(), 0);
        for (int i = 0; i < form->hostList()->count(); ++i)
            EXPECT_EQ(form->hostList()->item(i)->checkState(), Qt::Unchecked)
                << form->hostList()->item(i)->text().toStdString();
        Shoot(*form, QStringLiteral("lumara-connect-unchanged"));
        ClickOk(*form);
    });
    client->action(QStringLiteral("ConnectionMP"))->trigger();
    EXPECT_EQ(iniBytes(), before) << "the dialog's OK";
    closeClient();
    // Compared a second time because closing stores settings as well, so a change held back by the
    // dialog would show up here.
    EXPECT_EQ(iniBytes().toStdString(), before.toStdString()) << "the close after it";
}

TEST_F(ClientE2eTest, ReorderedConnectionListPersists) {
    startEngine(false);
    setting(QStringLiteral("STARTVAL"), QStringLiteral("CONLIST"), 1);
    // The client has not run yet in this test, so its data folder may not exist.
    QDir().mkpath(clientFilesFolder());
    {
        // The inner block closes the file, and so flushes it, before the client starts and can
        // read it.
        QFile file(clientFilesFolder() + QStringLiteral("/Lumara.CON"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("@Connections\nHaus;127.0.0.1\nFerien;127.0.0.2:2111\n");
    }
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TConListF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        ASSERT_EQ(form->connections()->count(), 2);
        // takeItem hands the item over to the caller and insertItem gives it back to the list;
        // moving row 1 to row 0 puts Ferien before Haus.
        QListWidgetItem* item = form->connections()->takeItem(1); // dragged to the top
        form->connections()->insertItem(0, item);
        Shoot(*form, QStringLiteral("lumara-conlist-dialog"));
        form->accept();
    });
    client->action(QStringLiteral("ConnectionlistMp"))->trigger();
    closeClient();
    QFile file(clientFilesFolder() + QStringLiteral("/Lumara.CON"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_LT(text.indexOf(QStringLiteral("Ferien;127.0.0.2:2111")), text.indexOf(QStringLiteral("Haus;127.0.0.1")))
        << text.toStdString();
}

TEST_F(ClientE2eTest, OptionsStoredAndAboutBoxShown) {
    startEngine(false);
    startClient();
    ASSERT_TRUE(waitForStatus(QStringLiteral("Verbunden")));
    dialogs.expect([](QDialog& d) {
        auto* form = qobject_cast<TOptionsF*>(&d);
        ASSERT_NE(form, nullptr) << d.windowTitle().toStdString();
        form->box(QStringLiteral("OnlyOneWinCB"))->setChecked(true);
        Shoot(*form, QStringLiteral("lumara-options-dialog"));
        ClickOk(*form);
    });
    client->action(QStringLiteral("OptionMP"))->trigger();
    client->action(QStringLiteral("OnfoMP"))->trigger();
    // The info box is reached through the client rather than a scripted step, and is checked
    // before it is used below.
    ASSERT_NE(client->infoBox(), nullptr);
    EXPECT_TRUE(client->infoBox()->isVisible());
    EXPECT_EQ(client->infoBox()->versionText(), QStringLiteral("2.76"));
    EXPECT_EQ(client->infoBox()->releaseText(), QStringLiteral("201118"));
    // Has to come before closeClient, which destroys the client.
    Shoot(*client->infoBox(), QStringLiteral("lumara-info-box"));
    closeClient();
    auto key = Key(QStringLiteral("STARTVAL"));
    ASSERT_TRUE(key);
    // The default false makes a missing entry fail, so only a stored tick passes.
    EXPECT_TRUE(key->readBool(QStringLiteral("ONEWINMODE"), false));
}

} // namespace
} // namespace ClientE2e

} // namespace lumara
