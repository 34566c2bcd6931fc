// A new user's road through the dialogs: place and sun offsets, an e-mail
// account, holidays and free days, two users with view rights, an admin level
// password, macro times and presence entries; the project is saved, compiled by
// ZephCompile and run by the engine, which answers the tables and lets a user
// sign on with the password set here.
#include "config/dialogs/AnwSimF.h"
#include "config/dialogs/Astro1F.h"
#include "config/dialogs/tests/TAstro1FControls.h"
#include "config/dialogs/EMailCfgF.h"
#include "config/dialogs/MakroTimesF.h"
#include "config/dialogs/PasswordF.h"
#include "config/dialogs/PubHolisF.h"
#include "config/dialogs/tests/TfmPubHolisControls.h"
#include "config/dialogs/SecurityF.h"
#include "config/dialogs/UserAdminF.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "config/model/PasswordHash.h"
#include "config/model/ProjectFileWriter.h"
#include "controls/ClockInp.h"
#include "controls/ClockInpE.h"
#include "common/xmlrpc/XmlRpcParams.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/EngineProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <thread>

namespace quintor {

namespace {

namespace fs = std::filesystem;
using XmlRpc::Params;
using XmlRpc::XmlRpcValue;

// Compares the whole text including the "&" of the shortcut and returns the first match, or null
// if no button has that text.
QPushButton* Button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Sends a real mouse click, so the button's own connection is tested and not just the slot. A
// failed ASSERT leaves this helper but not the calling test, which goes on with its next step.
void Click(QWidget& w, const QString& text) {
    QPushButton* b = Button(w, text);
    ASSERT_NE(b, nullptr) << text.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Sends key presses instead of calling setText, because handlers on textEdited, such as the one
// that stores a user's password in TUserAdminF, react to typing alone.
void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, text);
}

// Gives the 32 bytes of the HMAC-SHA256 as 64 lower-case hex digits, high half of each byte first:
// 0xa7 becomes "a7".
std::string Hmac(const std::string& key, const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), out, &len);
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < len; ++i)
        s += hex[out[i] >> 4], s += hex[out[i] & 15];
    return s;
}

// A user's proof for the challenge text after "@CHL:" ("<64 hex>$pbkdf2-sha256$rounds$salt hex"):
// the HMAC of the text keyed with PBKDF2-HMAC-SHA256(password, salt bytes + name, rounds).
std::string UserProof(const std::string& name, const std::string& password, const std::string& challenge) {
    const std::string scheme = "$pbkdf2-sha256$";
    const size_t at = challenge.find(scheme);
    // Returns a text that cannot pass as a proof, so the sign-on check fails with a readable value
    // instead of an exception from the parsing below.
    if (at == std::string::npos) return "no derivation";
    const std::string rest = challenge.substr(at + scheme.size());
    // With "1000$a1b2" behind the scheme name, rounds becomes 1000 and saltHex "a1b2". The salt
    // runs to the end of the text, so the caller must pass nothing behind it.
    const int rounds = std::stoi(rest.substr(0, rest.find('$')));
    const std::string saltHex = rest.substr(rest.find('$') + 1);
    // Each pair of hex digits becomes one byte, "a1b2" giving 0xa1 and 0xb2; a single digit left
    // at the end is ignored.
    std::string salt;
    for (size_t i = 0; i + 1 < saltHex.size(); i += 2)
        salt += static_cast<char>(std::stoi(saltHex.substr(i, 2), nullptr, 16));
    // The name goes behind the salt bytes as plain text, so two users with the same password get
    // different keys.
    salt += name;
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                      EVP_sha256(), sizeof key, key);
    // The 32 raw key bytes are the HMAC key, not their hex form, and the signed text is the whole
    // challenge including scheme, rounds and salt.
    return Hmac(std::string(reinterpret_cast<const char*>(key), sizeof key), challenge);
}

// Unpacks an answer that is an array holding one text. Other shapes give a marker text, so a
// comparison fails visibly instead of reading a value of the wrong type.
std::string FirstString(XmlRpcValue answer) {
    return answer.type() == XmlRpc::XmlRpcValueType::Array && answer.size() == 1 &&
                   answer[0].type() == XmlRpc::XmlRpcValueType::String
               ? answer[0].getString()
               : "<not one text>";
}

// Fills a macro-time or presence row through the grid's editors.
void SetTime(TimeGridDialog& d, int row, int column, const QString& typed) {
    // Selecting the cell comes first: the editor fetched next is then set up for this row.
    d.selectCell(row, column);
    auto* entry = qobject_cast<QLineEdit*>(d.editor(column));
    ASSERT_NE(entry, nullptr);
    entry->selectAll();
    // Typing has to begin at the left end, so that the digits of "221500" fill the time from the
    // hours on and give 22:15:00. The letters "SA" and "SU" give sunrise and sunset.
    entry->setCursorPosition(0);
    QTest::keyClicks(entry, typed);
}

// The text must match an entry of the column's list exactly; otherwise findText gives -1 and the
// helper stops before changing the selection.
void Choose(TimeGridDialog& d, int row, int column, const QString& text) {
    d.selectCell(row, column);
    auto* box = qobject_cast<QComboBox*>(d.editor(column));
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

// One model and one settings object pass through all dialogs, so the blocks build on each other
// and their order matters. Each dialog lives in its own block and is gone before the next opens.
// After that the project is saved and read back, compiled, and queried in the running engine. The
// test is skipped if the compiler or the engine has not been built.
TEST(DialogsScenario, SettingsMadeInTheDialogsReachTheRunningEngine) {
    for (const char* program : {"ZephCompile", "Dravix"})
        if (!fs::exists(EngineTest::ProgramPath(program))) GTEST_SKIP() << program << " is not built";
    EngineTest::TempFolder folder;
    // The same port goes into the project and into the engine's start below, so both sides agree
    // on it.
    const int port = EngineTest::FreePort();
    ProjectModel m;
    ProgramSettings s;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    m.setPrompts(&prompts);
    const QString projectFile = QString::fromStdString((folder.path() / "Haus.SPG").string());
    LoadGolden(m, s, projectFile);
    // The presence entry further down names this device, so a project without it stops the test
    // early.
    ASSERT_TRUE(m.ObjList.contains(QStringLiteral("Licht")));
    m.EinstData.IPDravx = QStringLiteral("127.0.0.1");
    m.EinstData.PortDravx = port;

    { // Place and sun offsets.
        TAstro1F d(s, prompts);
        d.show();
        // One value is typed with a comma and one with a point: both must be read as decimals,
        // while the saved file writes both with a comma.
        Type(TAstro1FControls::geoLangEdt(d), QStringLiteral("8,25"));
        Type(TAstro1FControls::geoBreitEdt(d), QStringLiteral("50.125"));
        TAstro1FControls::sunriseK(d)->setValue(15);
        TAstro1FControls::sunsetK(d)->setValue(-10);
        Type(TAstro1FControls::sunsetSpaet(d), QStringLiteral("213000"));
        Shot(d, QStringLiteral("sun-times"));
        Click(d, QStringLiteral("OK"));
        ASSERT_EQ(d.result(), QDialog::Accepted) << prompts.messages.join(u'|').toStdString();
        EXPECT_TRUE(d.userGeoKo());
        EXPECT_DOUBLE_EQ(s.GeoLongitude, 8.25);
        EXPECT_DOUBLE_EQ(s.GeoLatitude, 50.125);
        EXPECT_EQ(s.SunsetLatest, QStringLiteral("21:30:00"));
    }
    { // The e-mail account.
        TEMailCfgF d(m);
        d.show();
        Type(d.myMailadressEdt(), QStringLiteral("haus@example.net"));
        Type(d.smtpServerEdt(), QStringLiteral("smtp.example.net"));
        // setCurrentIndex does not raise activated, which Qt reserves for a choice by the user, so
        // the signal is sent by hand. The port 587 expected below is not typed anywhere; it has to
        // follow from this choice.
        d.cbSSL()->setCurrentIndex(2);
        emit d.cbSSL()->activated(2);
        d.authentCB()->setChecked(true);
        Type(d.mailUserEdt(), QStringLiteral("haus"));
        Type(d.mailPasswEdt(), QStringLiteral("mailgeheim"));
        Shot(d, QStringLiteral("e-mail"));
        Click(d, QStringLiteral("OK"));
        EXPECT_EQ(m.MailData.SMTPServerPort, 587);
        EXPECT_EQ(m.MailData.SSLIdx, 2);
        EXPECT_EQ(m.MailData.Password, QStringLiteral("mailgeheim"));
    }
    { // Three holidays, one free day and a range.
        TfmPubHolis d(prompts);
        d.setDays(m.EinstData.Feiertage, QString());
        d.prepare();
        d.show();
        // Boxes 0, 3 and 16 must come out as the codes NJ, KF and W1. The click goes 4 pixels from
        // the left edge at half height, onto the tick box itself.
        for (int i : {0, 3, 16})
            QTest::mouseClick(TfmPubHolisControls::holidayBox(d, i), Qt::LeftButton, {}, QPoint(4, TfmPubHolisControls::holidayBox(d, i)->height() / 2));
        // The first round sets just the start date and must give a single day; the second also
        // sets an end date and must give a range written with "->".
        Click(d, QStringLiteral("&Tage einfügen"));
        TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 12, 24));
        d.pressDateOk(); // the date panel's OK (the dialog has its own)
        Click(d, QStringLiteral("&Tage einfügen"));
        TfmPubHolisControls::datePickerVon(d)->setDate(QDate(2026, 12, 27));
        TfmPubHolisControls::datePickerBis(d)->setDate(QDate(2026, 12, 31));
        Shot(d, QStringLiteral("holidays"));
        d.pressDateOk();
        d.pressOk();
        // This dialog was given no model, so its results are fetched from it and copied into the
        // project here.
        m.EinstData.Feiertage = d.feiertage();
        m.EinstData.FreieTage = d.freieTage();
        EXPECT_EQ(m.EinstData.Feiertage, QStringLiteral("NJ;KF;W1;"));
        EXPECT_EQ(m.EinstData.FreieTage, QStringLiteral("2026-12-24;2026-12-27 -> 2026-12-31;"));
    }
    { // Two users with view rights.
        TUserAdminF d(m, prompts);
        d.show();
        for (const QString& name : {QStringLiteral("anna"), QStringLiteral("bernd")}) {
            // The answer is queued before the click, because the name prompt is answered while the
            // click is still being handled.
            prompts.inputs.push_back(name);
            Click(d, QStringLiteral("&Neu"));
            Type(d.passwEd(), name + QStringLiteral("-kennwort"));
            d.allViewsLB()->setCurrentRow(0);
            Click(d, QStringLiteral("<"));
            // Exactly one view, also for the second user, shows that creating him emptied the list
            // of the views shown for the first.
            ASSERT_EQ(d.userViewsLB()->count(), 1);
            // Ticking by code raises itemChanged like a click does, which stores anna's right as
            // ":1&"; bernd keeps the unticked start value ":0&".
            if (name == QStringLiteral("anna")) d.userViewsLB()->item(0)->setCheckState(Qt::Checked);
        }
        Shot(d, QStringLiteral("users"));
        Click(d, QStringLiteral("&OK"));
        ASSERT_TRUE(m.UserList.contains(QStringLiteral("anna")));
        const QString view = m.ViewList.text(0);
        EXPECT_EQ(m.UserList.find(QStringLiteral("anna"))->Views, view + QStringLiteral(":1&"));
        EXPECT_EQ(m.UserList.find(QStringLiteral("bernd"))->Views, view + QStringLiteral(":0&"));
        EXPECT_EQ(m.UserList.find(QStringLiteral("anna"))->Passw, QStringLiteral("anna-kennwort"));
    }
    { // The administrator password, entered twice, then the security window.
        // Starts at -1, so the 0 expected below can have come only from the security handler.
        int mask = -1;
        TPasswordF d(m, prompts, mask);
        // Opens, fills and confirms the security window without a modal wait, then reports its
        // result through accessMask.
        d.setSecurityHandler([](ProjectModel& model, UserPrompts& p, int& accessMask) {
            TSecurityF security(model, p);
            security.bitBox(3)->setChecked(true);
            Shot(security, QStringLiteral("security"));
            security.pressOk();
            accessMask = 0;
        });
        d.show();
        Type(d.passwordEdt(), QStringLiteral("chefsache"));
        Click(d, QStringLiteral("OK"));
        // The first entry must not be accepted yet: the dialog stays and asks for the password
        // again.
        ASSERT_FALSE(d.repeatNote()->isHidden());
        Shot(d, QStringLiteral("password-repeat"));
        Type(d.passwordEdt(), QStringLiteral("chefsache"));
        Click(d, QStringLiteral("OK"));
        EXPECT_EQ(mask, 0);
        EXPECT_TRUE(IsHashedPassword(m.EinstData.PW[0]));
        EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("chefsache"), m.EinstData.PW[0]));
        // Box 3 stands for bit 3, so the mask is 1 shifted left by 3, which is 8; the saved file
        // carries it as "@XTCA=8".
        EXPECT_EQ(m.EinstData.PWCode[0], 8);
    }
    { // Three macro times in place of the project's one.
        TMakroTimesF d(m, prompts);
        d.show();
        // Removes the project's own macro time, so the count of 3 below consists of the rows typed
        // here.
        d.selectCell(0, 0);
        d.pressDeleteRow();
        const struct { const char* day; const char* time; const char* macro; } rows[] = {
            {"Täglich", "063000", "AllesAn"}, {"Samstag/Sonntag", "SA", "AllesAn"}, {"Montag", "221500", "Meldung"}};
        for (int r = 0; r < 3; ++r) {
            Choose(d, r, 0, QString::fromUtf8(rows[r].day));
            SetTime(d, r, 1, QString::fromUtf8(rows[r].time));
            Choose(d, r, 2, QString::fromUtf8(rows[r].macro));
        }
        Shot(d, QStringLiteral("macro-times"));
        Click(d, QStringLiteral("&OK"));
        ASSERT_EQ(m.MakroTimeList.count(), 3) << prompts.messages.join(u'|').toStdString();
        EXPECT_EQ(m.MakroTimeList.text(1), QStringLiteral("Samstag/Sonntag;Sonnenaufgang;AllesAn"));
        EXPECT_EQ(m.MakroTimeList.text(2), QStringLiteral("Montag;22:15:00;Meldung"));
    }
    { // A second presence entry.
        TAnwSimF d(m, prompts);
        d.show();
        // Row 0 holds the entry the project already has, so the new one goes into row 1 and the
        // list ends with two.
        Choose(d, 1, TAnwSimF::Day, QStringLiteral("Täglich"));
        SetTime(d, 1, TAnwSimF::From, QStringLiteral("SU"));
        SetTime(d, 1, TAnwSimF::To, QStringLiteral("233000"));
        Choose(d, 1, TAnwSimF::Device, QStringLiteral("Licht"));
        // The action is chosen through the dialog's valCB box, which must be visible once the cell
        // is selected, and not through the grid's editor like the other columns.
        d.selectCell(1, TAnwSimF::Action);
        ASSERT_FALSE(d.valCB()->isHidden());
        d.valCB()->setCurrentIndex(d.valCB()->findText(QStringLiteral("an")));
        SetTime(d, 1, TAnwSimF::DurationFrom, QStringLiteral("001000"));
        SetTime(d, 1, TAnwSimF::DurationTo, QStringLiteral("003000"));
        Shot(d, QStringLiteral("presence"));
        Click(d, QStringLiteral("&OK"));
        ASSERT_EQ(m.AnwSimList.count(), 2) << prompts.messages.join(u'|').toStdString();
        EXPECT_EQ(m.AnwSimList.text(1), QStringLiteral("Täglich;Sonnenuntergang;23:30:00;Licht;an;00:10:00;00:30:00"));
    }

    // The saved project holds the lines, and no clear level password.
    ASSERT_TRUE(SaveProjectFile(m, s, projectFile, SaveMode::Normal)) << prompts.messages.join(u'|').toStdString();
    // Reading into a new model shows that the values really went through the file.
    ProjectModel back;
    ProgramSettings backSettings;
    QueuedPrompts backPrompts{QueuedPrompts::OkToAll};
    back.setPrompts(&backPrompts);
    back.InitGlobalDefs();
    back.InitDayList();
    ASSERT_EQ(LoadProjectFile(back, backSettings, projectFile), LoadResult::Loaded);
    EXPECT_EQ(back.EinstData.Feiertage, QStringLiteral("NJ;KF;W1;"));
    EXPECT_EQ(back.EinstData.FreieTage, QStringLiteral("2026-12-24;2026-12-27 -> 2026-12-31;"));
    EXPECT_EQ(back.MakroTimeList.count(), 3);
    EXPECT_EQ(back.AnwSimList.count(), 2);
    EXPECT_EQ(back.UserList.find(QStringLiteral("bernd"))->Passw, QStringLiteral("bernd-kennwort"));
    // The saved lines, and the mail account travelling in the (scrambled, owner-only) file for the engine.
    const std::string saved = Descrambled(EngineTest::ReadFile(fs::path(projectFile.toStdString())));
    // The "\xe4" is the single byte of "ä" in Latin-1, not UTF-8. Times are saved as seconds of
    // the day: 21:30:00 is 21 * 3600 + 30 * 60 = 77400.
    for (const char* line : {"PUBHOLIS=NJ;KF;W1;\n", "FREEDAYS=2026-12-24;2026-12-27 -> 2026-12-31;\n", "User=anna;",
                             "User=bernd;", "MT=Samstag/Sonntag;Sonnenaufgang;AllesAn\n", "@MAT\n",
                             "AS=T\xe4glich;Sonnenuntergang;23:30:00;Licht;an;00:10:00;00:30:00\n", "@PS\n",
                             "@SUN\n", "LE=8,25\n", "WI=50,125\n", "RK=15\n", "SK=-10\n", "SS=77400\n",
                             "@CDATB\n", "SMS=smtp.example.net\n", "SMP=587\n", "SSL=2\n", "MA=haus@example.net\n",
                             "@XTPA=$pbkdf2-sha256$", "@XTCA=8\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    // Searched in the descrambled text, so scrambling alone would not be enough to pass: the user
    // passwords must be stored in another form, although reading the project back gives them
    // again.
    for (const char* secret : {"chefsache", "anna-kennwort", "bernd-kennwort"})
        EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("chefsache"), back.EinstData.PW[0]));
    EXPECT_EQ(EngineTest::ReadFile(fs::path(projectFile.toStdString())).find("chefsache"), std::string::npos);
    // Masks out everything but the permission bits and compares for equality, so a right for group
    // or others fails the test as well as a lacking owner right.
    EXPECT_EQ(fs::status(projectFile.toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Compiled and run.
    const QString workFile = QString::fromStdString((folder.path() / kWorkFileName).string());
    // Written from the same model as the project file; the compiler is then given the work file in
    // the same folder.
    ASSERT_TRUE(SaveProjectFile(m, s, projectFile, SaveMode::WorkFile));
    fs::create_directory(folder.path() / "hist");
    const std::string output = (folder.path() / "compile.out").string();
    // The compiler runs to its end before the engine starts, since the engine loads the file it
    // produces. If the status is not 0, its listing and output are shown.
    const int status = RunProgramToEnd(
        {EngineTest::ProgramPath("ZephCompile"), "C", workFile.toStdString(), std::string(HA_BIN_DIR) + "/"}, output);
    ASSERT_EQ(status, 0) << EngineTest::ReadFile(folder.path() / "Act_File.LST") << EngineTest::ReadFile(output);
    const std::string engineFile = EngineTest::ReadFile(folder.path() / "Act_File.QVE");
    EngineTest::EngineProcess engine;
    ASSERT_TRUE(engine.start(folder.path(), folder.path() / "Act_File.QVE", port)) << engine.output();
    // Sends one numbered command with one text argument and gives the answer as text; an answer of
    // another shape shows up as the marker from FirstString.
    auto command = [&](int code, const std::string& argument) {
        return FirstString(engine.call("comdravix", Params({code, argument})));
    };
    // "count;" and "object&weekday bits&time;" per entry (sunrise 90001, sunset 90002).
    const std::string macroTimes = command(1130, "");
    // rfind with position 0 tests whether the text starts with "3;", the number of entries.
    EXPECT_EQ(macroTimes.rfind("3;", 0), 0u) << macroTimes;
    // Daily sets all seven weekday bits, 127, and the weekend two of them, 64 + 1 = 65. 06:30 is
    // 23400 seconds of the day and 22:15 is 80100; sunrise appears as its code in place of a time.
    for (const char* entry : {"&127&23400;", "&65&90001;", "&80100;"})
        EXPECT_NE(macroTimes.find(entry), std::string::npos) << entry << " in " << macroTimes;
    // "count;" and "object&weekday bits&from&to&duration from&duration to&value;" per entry.
    const std::string presence = command(1120, "");
    EXPECT_EQ(presence.rfind("2;", 0), 0u) << presence;
    // From sunset to 23:30, which is 84600 seconds, for 10 to 30 minutes, which are 600 and 1800
    // seconds.
    EXPECT_NE(presence.find("&127&90002&84600&600&1800&an;"), std::string::npos) << presence;

    // Clients sign on once execution runs.
    for (int waited = 0; waited < 10000 && FirstString(engine.call("comdravix", Params({200}))) != "1" &&
                         engine.call("comdravix", Params({200})) != Params({1});
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const int clientPort = EngineTest::FreePort();
    // Signs on as a client with its address and port. The answer begins with the client's slot,
    // lists the users and ends with the challenge; anna's password must not appear in it.
    const std::string signOn = command(1001, "127.0.0.1;" + std::to_string(clientPort) + ";V");
    EXPECT_NE(signOn.find("User=anna;;"), std::string::npos) << signOn;
    EXPECT_EQ(signOn.find("anna-kennwort"), std::string::npos) << signOn;
    const size_t chl = signOn.find("@CHL:");
    ASSERT_NE(chl, std::string::npos) << signOn;
    // Skips the five characters of "@CHL:" and takes everything to the end, as UserProof needs it.
    const std::string challenge = signOn.substr(chl + 5);
    const std::string slot = signOn.substr(0, signOn.find(';'));
    // The proof is made from the password typed in the user dialog, and the answer must be the
    // view right ticked there, so both have passed through file, compiler and engine.
    EXPECT_EQ(command(1003, slot + ";anna;" + UserProof("anna", "anna-kennwort", challenge)), m.ViewList.text(0).toStdString() + ":1&");
    engine.stop();
}

} // namespace

} // namespace quintor
