// The client's windows offscreen: the sign-on dialog with a stand-in check, and a
// main window whose program folder lacks the communication library.

#include "client/CheckSignonF.h"
#include "client/LumaraMainF.h"
#include "client/StatusLabel.h"
#include "client/tests/e2e/ClientE2eFixture.h"
#include "testsupport/qt/WindowChild.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace lumara {

namespace {

using ClientE2e::Dialogs;
using ClientE2e::Shoot;

// Goes through the real button, found by its object name. The check functions in these tests
// answer before they return, so the try is settled when this returns, unless the form holds it
// back.
void Try(TCheckSignonF& form, const QString& name, const QString& password) {
    form.nameEdit()->setText(name);
    form.passwordEdit()->setText(password);
    form.findChild<QPushButton*>(QStringLiteral("OKBt"))->click();
}

TEST(CheckSignonF, ARightTryAfterAWrongOneSignsOn) {
    Dialogs dialogs;
    QStringList checked;
    // Stands in for the engine: it gets name and password as typed and reports through answer,
    // which the form could also receive later.
    TCheckSignonF form([&](const QString& name, const QString& password, TCheckSignonF::Answer answer) {
        checked << name;
        if (name == QStringLiteral("anna") && password == QStringLiteral("geheim"))
            return answer({TCheckSignonF::Checked::Outcome::Passed, QStringLiteral("Wohnen:1")});
        // A default answer counts as a wrong try, as the message expected below shows.
        answer({});
    });
    form.show();
    EXPECT_TRUE(Shoot(form, QStringLiteral("lumara-checksignon")));
    // Must be announced before the click, because the message comes up inside it.
    dialogs.expectMessage();
    Try(form, QStringLiteral("anna"), QStringLiteral("Geheim")); // letter case counts
    EXPECT_TRUE(form.isVisible());
    // A wrong try empties the password and keeps the window open for the next one.
    EXPECT_TRUE(form.passwordEdit()->text().isEmpty());
    Try(form, QStringLiteral("anna"), QStringLiteral("geheim"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.userName(), QStringLiteral("anna"));
    EXPECT_EQ(form.rights(), QStringLiteral("Wohnen:1"));
    // Two checks but one message: the right try closes the form without a word.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Benutzer oder Kennwort falsch")});
    EXPECT_EQ(checked.size(), 2);
}

// Only tries the engine checked count: one it never checked (no slot, no answer)
// says why and leaves the three tries, however often it comes.
TEST(CheckSignonF, ThreeWrongTriesCloseWithoutAUserUncheckedOnesDoNotCount) {
    Dialogs dialogs;
    // Read by reference inside the check, so flipping it further down changes the answers of the
    // same form.
    bool checked = false;
    TCheckSignonF form([&](const QString&, const QString&, TCheckSignonF::Answer answer) {
        if (!checked)
            return answer(
                {TCheckSignonF::Checked::Outcome::NotChecked, QStringLiteral("Fehler - keine Verbindung")});
        answer({TCheckSignonF::Checked::Outcome::Wrong, {}});
    });
    form.show();
    // One more than the three tries allowed: if unchecked tries counted, the form would be closed
    // before the fourth.
    for (int i = 0; i < 4; ++i) {
        dialogs.expectMessage();
        Try(form, QStringLiteral("x"), QStringLiteral("y"));
        EXPECT_TRUE(form.isVisible());
        // The form must be ready for another try after an answer without a check; left in the
        // checking state it could not be used again.
        EXPECT_FALSE(form.checking());
    }
    EXPECT_EQ(form.errorTries(), 0);
    checked = true;
    for (int i = 0; i < 3; ++i) {
        dialogs.expectMessage();
        Try(form, QStringLiteral("x"), QStringLiteral("y"));
    }
    EXPECT_FALSE(form.isVisible());
    // Giving up after three wrong tries also ends with Accepted. What tells it from a sign-on is
    // the empty user name, so a caller must not go by the result alone.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.userName().isEmpty());
    EXPECT_EQ(dialogs.messages, (QStringList(4, QStringLiteral("Fehler - keine Verbindung")) +
                                 QStringList(3, QStringLiteral("Benutzer oder Kennwort falsch"))));
}

TEST(LumaraMainF, AMissingLibraryIsReportedAndTheWindowCloses) {
    QTemporaryDir xdg, programDir;
    // Points the settings at an empty folder before the window is built, so that the settings of
    // whoever runs the test neither matter nor change.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    Dialogs dialogs;
    // The library is looked for in the window's constructor, so the message has to be expected
    // before the window exists.
    dialogs.expectMessage(QStringLiteral("lumara-library-missing"));
    TLumaraMainF window(programDir.path(), QString());
    EXPECT_FALSE(window.libraryBound());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Skervil.DLL not found")});

    // A file of the right name that is no library: it is found but cannot be loaded, and that has
    // a message of its own.
    QFile broken(programDir.path() + QStringLiteral("/libSkervil.so"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    // Closed first, so that the content is on disk when the second window tries to load it.
    broken.close();
    dialogs.expectMessage();
    TLumaraMainF second(programDir.path(), QString());
    EXPECT_FALSE(second.libraryBound());
    // The list still holds the first window's message, hence the last entry.
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Error loading Skervil.DLL"));
}

// A fresh installation: no address anywhere, so the engine on this computer is
// looked for (at a port where nobody is: the configured one).
TEST(LumaraMainF, WithoutAnEngineTheWindowShowsItsParts) {
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.path()));
    const int port = EngineTest::FreePort();
    {
        auto key = SettingsKey::open(QStringLiteral("Software\\Zelvaro\\Lumara\\CONNECT"),
                                     SettingsRoot::CurrentUser, true);
        key->writeInteger(QStringLiteral("IPPORTC"), port);
        key->flush();
    }
    TLumaraMainF window(QString::fromUtf8(HA_BIN_DIR), QString());
    ASSERT_TRUE(window.libraryBound());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumara"));
    EXPECT_TRUE(window.listedTexts().isEmpty());
    EXPECT_FALSE(window.signedOn());
    const auto* peer = window.findChild<QLabel*>(QStringLiteral("EnginePanel"));
    ASSERT_NE(peer, nullptr);
    // The attempt to connect ends some time after the window is shown, so the status is waited
    // for; the panel's text is read only after that.
    EXPECT_TRUE(WaitUntil([&] { return window.statusText() == QStringLiteral("Keine Verbindung"); }));
    EXPECT_EQ(peer->text(),
              QStringLiteral("Zentrale 127.0.0.1:%1 nicht erreichbar (keine Adresse eingestellt)").arg(port));
    EXPECT_TRUE(Shoot(window, QStringLiteral("lumara-main-empty")));
    ClickChild(window, "ActionBt"); // nothing selected: nothing happens
    EXPECT_FALSE(window.signedOn());
}

// A status wider than the label: the names give way in their middles first,
// the sentence around them stays, and the tooltip holds the whole text.
TEST(StatusLabel, LongNamesAreShortenedInTheirMiddlesFirst) {
    TStatusLabel label;
    // Fixed and clearly too narrow for the text below, so shortening has to take place.
    label.resize(260, 20);
    label.show();
    const QString text =
        QStringLiteral("Zentrale: „Ferienwohnung Müller am See“ statt „Stadtwohnung in der Mitte“");
    label.setStatus(text);
    const QString shown = label.shownText();
    // Measured with the label's own font, as the width of a text depends on it.
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Zentrale: „Fe"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("“ statt „St"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("te“"))) << shown.toStdString();
    // One ellipsis for each of the two names. Each keeps its beginning and the second its end, as
    // in "Fe…" and "St…te", so both can still be recognised.
    EXPECT_EQ(shown.count(u'…'), 2) << shown.toStdString();
    EXPECT_EQ(label.toolTip(), text);
    // text() and the tooltip keep the full status; only shownText() is shortened, so nothing is
    // lost when the label grows again.
    EXPECT_EQ(label.text(), text);
    label.setStatus(QStringLiteral("Verbunden"));
    EXPECT_EQ(label.shownText(), QStringLiteral("Verbunden"));
    // nothing to shorten but the sentence: cut in its middle
    label.setStatus(QString(200, u'x'));
    EXPECT_TRUE(label.shownText().contains(u'…'));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), label.contentsRect().width());
    // Asked while the 200 letters are still set: the hint must not follow the text, or a long
    // status would force the window wider.
    EXPECT_LT(label.minimumSizeHint().width(), 100) << "the window is never widened";
}

// A command the status names is what to click: at every width the text before it
// gives way, the command stays whole.
TEST(StatusLabel, ACommandNamedIsNeverCut) {
    TStatusLabel label;
    label.show();
    const QString text = QStringLiteral("Nicht verbunden: anmelden mit „Verbindung“");
    label.setStatus(text);
    // The widths are derived from the measured text and not given in pixels, so the cases stay the
    // same with another font.
    const int whole = label.fontMetrics().horizontalAdvance(text);
    // From roomy to tight: all fits, 10 pixels too few, half the width, and at last just the
    // ellipsis and the command with 4 pixels to spare.
    for (const int width : {whole + 20, whole - 10, whole / 2,
                            label.fontMetrics().horizontalAdvance(QStringLiteral("…„Verbindung“")) + 4}) {
        // The status is not set again, so the shown text must follow the new width by itself.
        label.resize(width, 20);
        const QString shown = label.shownText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("„Verbindung“"))) << width << ' ' << shown.toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width()) << width;
    }
    EXPECT_EQ(label.toolTip(), text);
}

} // namespace

} // namespace lumara
