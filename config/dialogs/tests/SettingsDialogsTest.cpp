// Sun times, e-mail, holidays and special objects: what each stores, and the
// entries each refuses without storing anything.
#include "config/dialogs/Astro1F.h"
#include "config/dialogs/tests/TAstro1FControls.h"
#include "config/dialogs/EMailCfgF.h"
#include "config/dialogs/PubHolisF.h"
#include "config/dialogs/tests/TfmPubHolisControls.h"
#include "config/dialogs/SpecialMacrosF.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "config/model/ObjectOperations.h"
#include "config/model/SpecialObjects.h"
#include "common/qt/SettingsStore.h"
#include "controls/ClockInp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Checks settings dialogs without running them modally. A test fills the settings or the project
// model, builds the dialog on them, works its widgets directly, calls the press methods that stand
// for the buttons and then compares what was stored. Messages go to a QueuedPrompts object, which
// records them so that their wording and number can be checked. The test of the settings file's
// permissions needs no dialog and calls SaveSettings itself.
TEST(SunTimesDialog, RefusesBadEntriesAndKeepsEverythingStored) {
    struct Case {
        const char* longitude;
        const char* latitude;
        const char* time; // typed into "frühestens" of the sunrise
        const char* message;
    };
    // Each row has one bad field, so the expected message belongs to that field alone. 181 and
    // -90.5 lie just outside the valid degrees, and the three times stop before the seconds. An
    // empty time types nothing and leaves the entry as the dialog showed it.
    const Case cases[] = {
        {"abc", "51,5", "", "Ungültige geografische Länge"},
        {"10,5,5", "51,5", "", "Ungültige geografische Länge"},
        {"181", "51,5", "", "Ungültige geografische Länge"},
        {"", "51,5", "", "Ungültige geografische Länge"},
        {"10,5", "-90.5", "", "Ungültige geografische Breite"},
        {"10,5", "1e3", "", "Ungültige geografische Breite"},
        {"10,5", "51,5", "7", "Ungültige Uhrzeit"},
        {"10,5", "51,5", "0730", "Ungültige Uhrzeit"},
        {"10,5", "51,5", "1230", "Ungültige Uhrzeit"},
    };
    for (const Case& c : cases) {
        ProgramSettings s;
        s.GeoLongitude = 7.0;
        s.GeoLatitude = 50.0;
        s.SunriseOffset = 3;
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        TAstro1F d(s, prompts);
        TAstro1FControls::geoLangEdt(d)->setText(QString::fromUtf8(c.longitude));
        TAstro1FControls::geoBreitEdt(d)->setText(QString::fromUtf8(c.latitude));
        // A valid change beside the bad entry: the stored offset must still be 3 afterwards, which
        // shows that a refused OK stores nothing at all, not just that it skips the bad field.
        TAstro1FControls::sunriseK(d)->setValue(20);
        TAstro1FControls::sunriseFrueh(d)->setFocus();
        // Typing starts at the cursor, so it is put at the first position.
        TAstro1FControls::sunriseFrueh(d)->setCursorPosition(0);
        QTest::keyClicks(TAstro1FControls::sunriseFrueh(d), QString::fromUtf8(c.time));
        d.pressOk();
        EXPECT_NE(d.result(), QDialog::Accepted) << c.longitude << " " << c.latitude << " " << c.time;
        // One refused OK gives exactly one message. This has to be an ASSERT, because the next
        // line reads messages[0].
        ASSERT_EQ(prompts.messages.size(), 1) << c.longitude;
        EXPECT_TRUE(prompts.messages[0].startsWith(QString::fromUtf8(c.message))) << prompts.messages[0].toStdString();
        EXPECT_EQ(s.GeoLongitude, 7.0);
        EXPECT_EQ(s.GeoLatitude, 50.0);
        EXPECT_EQ(s.SunriseOffset, 3);
    }
}

TEST(SunTimesDialog, ReadsBothSeparatorsAndKeepsAnUnchangedPlace) {
    struct Case {
        const char* longitude;
        double value;
        bool changed;
    };
    // Comma and point both work as decimal separator, and blanks around the number are ignored.
    // The nullptr row never touches the field.
    const Case cases[] = {{"9,123456", 9.123456, true}, {"9.5", 9.5, true}, {" -0,5 ", -0.5, true}, {nullptr, 10.1234567, false}};
    for (const Case& c : cases) {
        ProgramSettings s;
        s.GeoLongitude = 10.1234567; // shown rounded; unchanged it keeps its exact value
        s.SunriseEarliest = QStringLiteral("06:00:00");
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        TAstro1F d(s, prompts);
        if (c.longitude) TAstro1FControls::geoLangEdt(d)->setText(QString::fromUtf8(c.longitude));
        TAstro1FControls::sunriseFrueh(d)->clear();
        d.pressOk();
        ASSERT_EQ(d.result(), QDialog::Accepted) << prompts.messages.join(u'|').toStdString();
        // The comparison allows a few units in the last place only, so a longitude read back from
        // its rounded text would fail the last row.
        EXPECT_DOUBLE_EQ(s.GeoLongitude, c.value);
        EXPECT_EQ(d.userGeoKo(), c.changed);
        EXPECT_TRUE(s.SunriseEarliest.isEmpty()); // a blank entry clears the limit
    }
}

TEST(EMailDialog, PortsFollowTheEncryptionAndOnlyOkStores) {
    ProjectModel m;
    m.MailData.SMTPServer = QStringLiteral("alt.example");
    m.MailData.SMTPServerPort = 0;
    m.MailData.Authenticate = false;
    {
        TEMailCfgF d(m);
        EXPECT_EQ(d.smtpServerPortSE()->value(), 25); // a stored 0 shows as 25
        // isHidden is asked rather than isVisible, since a child of a dialog that was never shown
        // is not visible in either case.
        EXPECT_TRUE(d.userPn()->isHidden());
        for (auto [idx, port] : {std::pair{2, 587}, {1, 465}, {0, 25}, {2, 587}}) {
            d.cbSSL()->setCurrentIndex(idx);
            // QComboBox emits activated only on user interaction, not from setCurrentIndex, so the
            // test emits it itself.
            emit d.cbSSL()->activated(idx);
            EXPECT_EQ(d.smtpServerPortSE()->value(), port);
        }
        d.smtpServerEdt()->setText(QStringLiteral("neu.example"));
        d.reject();
    }
    EXPECT_EQ(m.MailData.SMTPServer, QStringLiteral("alt.example")); // closed without OK
    // No port stored: the port of the encryption shown, never "SSL" beside 25.
    for (auto [idx, port] : {std::pair{1, 465}, {2, 587}, {0, 25}}) {
        // The stored port is still 0, because the rejected dialog above wrote nothing back. With
        // index 1 the new dialog must therefore show 465.
        m.MailData.SSLIdx = idx;
        TEMailCfgF shown(m);
        EXPECT_EQ(shown.cbSSL()->currentIndex(), idx);
        EXPECT_EQ(shown.smtpServerPortSE()->value(), port) << idx;
    }
    TEMailCfgF d(m);
    d.authentCB()->setChecked(true);
    d.show();
    EXPECT_FALSE(d.userPn()->isHidden());
    EXPECT_EQ(d.mailPasswEdt()->echoMode(), QLineEdit::Password);
    d.togglePasswordShown();
    EXPECT_EQ(d.mailPasswEdt()->echoMode(), QLineEdit::Normal);
    d.mailPasswEdt()->setText(QStringLiteral("pw"));
    d.authentCB()->setChecked(false); // a hidden panel's entries are stored all the same
    d.pressOk();
    EXPECT_EQ(m.MailData.Password, QStringLiteral("pw"));
    EXPECT_FALSE(m.MailData.Authenticate);
    EXPECT_EQ(m.MailData.POPServerPort, 110);
}

TEST(EMailDialog, TheSettingsFileWithThePasswordIsOwnerOnly) {
    ProjectModel m;
    ProgramSettings s;
    m.MailData.Password = QStringLiteral("nur-fuer-mich");
    SaveSettings(m, s);
    const QString file = SettingsKey::userFolder() + QStringLiteral("/Zelvaro/Quintorix.ini");
    // The file must exist first: a missing one would show no permission bits either, and the next
    // check would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // Masks out the owner's bits. Mode 0600 leaves nothing and passes, while 0640 leaves ReadGroup
    // and fails.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(HolidaysDialog, RefusesAReversedRangeAndADeleteWithoutSelection) {
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    TfmPubHolis d(prompts);
    d.setDays(QString(), QString());
    d.prepare();
    d.pressDeleteDays();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Kein Eintrag zum Löschen ausgewählt.")});
    d.pressInsertDays();
    TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 5, 10));
    // One day before "Von", the smallest reversed range.
    TfmPubHolisControls::datePickerBis(d)->setDate(QDate(2026, 5, 9));
    d.pressDateOk();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Bis-Datum ist kleiner Von-Datum. Bitte berichtigen."));
    // After the refusal the date panel stays open for a correction, and nothing has reached the
    // list.
    EXPECT_FALSE(TfmPubHolisControls::pnDate(d)->isHidden());
    EXPECT_EQ(TfmPubHolisControls::lbPubHolis(d)->count(), 0);
}

TEST(HolidaysDialog, EntriesAreIsoDatesAndRangesOnlyWhenBisWasTouched) {
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    TfmPubHolis d(prompts);
    d.setDays(QStringLiteral("HM1;KF;"), QStringLiteral("2026-01-02;;2026-03-03;")); // free days stop at the empty field
    d.prepare();
    EXPECT_EQ(TfmPubHolisControls::lbPubHolis(d)->count(), 1);
    // Box 5 stands for M1 and box 3 for KF, by their places in the text expected at the end. A
    // plain substring search would find M1 inside HM1 and tick box 5 wrongly.
    EXPECT_FALSE(TfmPubHolisControls::holidayBox(d, 5)->isChecked()); // "M1" is not "HM1"
    EXPECT_TRUE(TfmPubHolisControls::holidayBox(d, 3)->isChecked());
    d.pressInsertDays();
    TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 8, 1));
    TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 8, 3)); // "Bis" follows while untouched
    d.pressDateOk();
    d.pressInsertDays();
    TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 9, 1));
    // "Bis" already followed to 1 September, and setting the same date again would emit no change
    // signal. Going to the 2nd and back counts as touching it, so the entry becomes a range even
    // though both ends are equal.
    TfmPubHolisControls::datePickerBis(d)->setDate(QDate(2026, 9, 2));
    TfmPubHolisControls::datePickerBis(d)->setDate(QDate(2026, 9, 1));
    d.pressDateOk();
    d.findChild<QTabWidget*>()->setCurrentIndex(1);
    Shot(d, QStringLiteral("holidays-special-days"));
    for (int i = 0; i < 19; ++i)
        TfmPubHolisControls::holidayBox(d, i)->setChecked(true);
    d.pressOk();
    EXPECT_EQ(d.freieTage(), QStringLiteral("2026-01-02;2026-08-03;2026-09-01 -> 2026-09-01;"));
    // All 19 boxes give their codes in box order; the unknown HM1 from the input is gone.
    EXPECT_EQ(d.feiertage(), QStringLiteral("NJ;HDK;RM;KF;OM;M1;HF;PM;FL;J17;MH;RT;AH;DE;BB;HA;W1;W2;SI;"));
}

TEST(SpecialObjectsDialog, OffersOnlySuitableObjectsAndStoresTheChoice) {
    ProjectModel m;
    auto make = [&](const char* name, QChar art, int valCode, int hdwTyp, const char* typInfo = "") {
        PPSObj o = CreateObj(m, QString::fromUtf8(name), false, false);
        o->ObjArt = art;
        o->ValCode = valCode;
        o->HdwTyp = hdwTyp;
        o->TypInfo = QString::fromUtf8(typInfo);
        return o;
    };
    // MELDUNG is the only object here that suits role 0. INTERN has the same ObjArt but is
    // internal, and DREI has three states where the heating switch takes two.
    make("MELDUNG", u'S', 0, 0);
    make("HEIZEN", u'U', 2, 0, "Schalter;1Z:aus;2Z:an");
    make("AKTOR", u'U', 2, 1, "Schalter;1Z:aus;2Z:an"); // bound to hardware type 1
    make("DREI", u'U', 2, 0, "Modus;1Z:a;2Z:b;3Z:c");
    PPSObj hidden = make("INTERN", u'S', 0, 0);
    hidden->InternObj = 2;
    m.ProjectData.SabotageMacro = QStringLiteral("WEG");
    m.ProjectData.MainSwitchHeating = QStringLiteral("HEIZEN");
    TSpecialMacrosF d(m);
    // Already set while the dialog is open and nothing has been chosen.
    EXPECT_TRUE(m.ProjectChanged);
    // The blank entry and MELDUNG.
    EXPECT_EQ(d.roleBox(0)->count(), 2);
    EXPECT_EQ(d.roleBox(0)->currentIndex(), -1); // a stored name that is not offered
    QStringList heating;
    for (int i = 0; i < d.roleBox(6)->count(); ++i)
        heating.append(d.roleBox(6)->itemText(i));
    EXPECT_EQ(heating, (QStringList{QStringLiteral(" "), QStringLiteral("HEIZEN")}));
    d.roleBox(1)->setCurrentIndex(1);
    d.roleBox(2)->setCurrentIndex(0);
    Shot(d, QStringLiteral("special-objects"));
    d.pressOk();
    // Role 0 was left without a selection, so OK replaces the stored WEG with an empty name.
    EXPECT_EQ(m.ProjectData.SabotageMacro, QString());
    EXPECT_EQ(m.ProjectData.LowBatMacro, QStringLiteral("MELDUNG"));
    // The blank entry reads as a single space in the box but is stored as an empty string.
    EXPECT_EQ(m.ProjectData.ComErrMacro, QString());
    EXPECT_EQ(m.ProjectData.MainSwitchHeating, QStringLiteral("HEIZEN"));
}

} // namespace

} // namespace quintor
