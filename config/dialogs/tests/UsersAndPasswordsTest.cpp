// Users of the client and the passwords this program checks: refusals, copies
// until OK, hashed storage.
#include "config/dialogs/PasswordF.h"
#include "config/dialogs/ProjPasswF.h"
#include "config/dialogs/SecurityF.h"
#include "config/dialogs/UserAdminF.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "config/model/PasswordHash.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// Passwords follow the name, so anna gets "pw-anna". Views is a run of name:flag records, each
// closed by '&': "A:1&B:0&" holds view A switched on and view B switched off.
void AddUser(ProjectModel& m, const QString& name, const QString& views) {
    m.UserList.add(name, new TUserData{name, QStringLiteral("pw-") + name, views});
}

// Each case gets its own model and dialog, so one refusal can't influence the next. A refused name
// must give exactly one message and leave both users, their order and the changed flag alone.
TEST(UsersDialog, RefusesEmptyDuplicateAndCuttingNames) {
    struct Case {
        bool rename;
        const char* entered;
        const char* message;
    };
    // Three blanks count as empty. "ANNA" clashes with anna and "Bernd" with bernd, so names are
    // compared without regard to case. The rename cases show that renaming obeys the same rules as
    // creating.
    const Case cases[] = {
        {false, "", "Der Benutzername darf nicht leer sein."},
        {false, "   ", "Der Benutzername darf nicht leer sein."},
        {false, "ANNA", "Diesen Benutzer gibt es schon."},
        {false, "a;b", "Der Benutzername darf die Zeichen ';' und '#' nicht enthalten."},
        {true, "Bernd", "Diesen Benutzer gibt es schon."},
        {true, "", "Der Benutzername darf nicht leer sein."},
    };
    for (const Case& c : cases) {
        ProjectModel m;
        AddUser(m, QStringLiteral("anna"), QString());
        AddUser(m, QStringLiteral("bernd"), QString());
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        // Queued before the button is pressed, because the dialog asks for the name through the
        // prompts while the press is being handled.
        prompts.inputs.push_back(QString::fromUtf8(c.entered));
        TUserAdminF d(m, prompts);
        if (c.rename)
            d.pressRename(); // anna is selected
        else
            d.pressNew();
        // Asserted rather than expected: the next line reads messages[0], which must exist.
        ASSERT_EQ(prompts.messages.size(), 1) << c.entered;
        EXPECT_EQ(prompts.messages[0], QString::fromUtf8(c.message));
        EXPECT_EQ(d.userLB()->count(), 2);
        EXPECT_EQ(d.userLB()->item(0)->text(), QStringLiteral("anna"));
        EXPECT_FALSE(m.ProjectChanged);
    }
}

// Runs two dialogs on one model. The first changes a password, deletes a user and is rejected; the
// second changes view flags and is confirmed, so only its edits may reach the model.
TEST(UsersDialog, WorksOnCopiesUntilOk) {
    ProjectModel m;
    AddUser(m, QStringLiteral("anna"), QStringLiteral("A:1&B:0&"));
    AddUser(m, QStringLiteral("bernd"), QStringLiteral("A:0&"));
    // Kept to compare identity later: after a rejected dialog the list must still hold this very
    // object, not an equal copy.
    const TUserData* anna = m.UserList.object(0);
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    {
        TUserAdminF d(m, prompts);
        ASSERT_EQ(d.userViewsLB()->count(), 2);
        EXPECT_EQ(d.userViewsLB()->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(d.userViewsLB()->item(1)->checkState(), Qt::Unchecked);
        d.passwEd()->setText(QStringLiteral("neu"));
        // QLineEdit::setText does not send textEdited, which Qt reserves for typing, so the signal
        // is sent by hand to make the change count as user input.
        emit d.passwEd()->textEdited(QStringLiteral("neu"));
        d.pressDelete();
        d.reject();
    }
    // Closed without OK: both users as they were, the same records.
    ASSERT_EQ(m.UserList.count(), 2);
    EXPECT_EQ(m.UserList.object(0), anna);
    EXPECT_EQ(anna->Passw, QStringLiteral("pw-anna"));

    TUserAdminF d(m, prompts);
    d.userViewsLB()->item(0)->setCheckState(Qt::Unchecked); // stores both with flag 0
    d.allViewsLB()->addItem(QStringLiteral("A"));
    d.allViewsLB()->setCurrentRow(0);
    d.takeViewOver(); // already held: nothing changes
    EXPECT_EQ(d.userViewsLB()->count(), 2);
    // Row -1 means no current row, so the removal that follows has no entry to act on and must
    // report that.
    d.userViewsLB()->setCurrentRow(-1);
    d.removeView();
    // Looks at the last message only, as the same prompts object also served the first dialog.
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Kein Eintrag ausgewählt"));
    d.pressOk();
    // From "A:1&B:0&" unchecking the first row leaves A:0. Neither taking over A again nor the
    // removal without a selection may alter the number of records.
    EXPECT_EQ(m.UserList.find(QStringLiteral("anna"))->Views, QStringLiteral("A:0&B:0&"));
}

// Setting a first password takes two presses of OK on one field: the first keeps the entry,
// empties the field and shows the repeat note, the second compares. The password is stored only
// when both entries agree.
TEST(PasswordDialog, SetsTheAdministratorPasswordOnlyWhenRepeatedAndShortEnough) {
    struct Case {
        const char* first;
        const char* second; // nullptr: refused at the first OK
        bool set;
    };
    // These entries sit on both sides of the limit: "zehnzeiche" has 10 characters and passes,
    // "elfZeichen!" has 11 and is refused before any repeat is asked for.
    const Case cases[] = {
        {"geheim", "geheim", true},
        {"geheim", "anders", false},
        {"zehnzeiche", "zehnzeiche", true},
        {"elfZeichen!", nullptr, false},
    };
    for (const Case& c : cases) {
        ProjectModel m;
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        int mask = -1;
        bool securityShown = false;
        TPasswordF d(m, prompts, mask);
        // Takes the place of the real security window and records that it was called. The call is
        // expected after the second OK for a matching and a differing repeat alike.
        d.setSecurityHandler([&](ProjectModel&, UserPrompts&, int& accessMask) {
            securityShown = true;
            accessMask = 0;
        });
        d.passwordEdt()->setText(QString::fromUtf8(c.first));
        d.pressOk();
        if (!c.second) {
            EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Das Kennwort darf höchstens 10 Zeichen haben.")});
            EXPECT_TRUE(d.repeatNote()->isHidden());
            EXPECT_TRUE(m.EinstData.PW[0].isEmpty());
            continue;
        }
        EXPECT_FALSE(d.repeatNote()->isHidden());
        EXPECT_TRUE(d.passwordEdt()->text().isEmpty());
        d.passwordEdt()->setText(QString::fromUtf8(c.second));
        d.pressOk();
        EXPECT_TRUE(securityShown) << c.first;
        EXPECT_EQ(!m.EinstData.PW[0].isEmpty(), c.set) << c.first;
        if (c.set) {
            EXPECT_TRUE(IsHashedPassword(m.EinstData.PW[0]));
            EXPECT_TRUE(CheckPasswordAgainstStored(QString::fromUtf8(c.first), m.EinstData.PW[0]));
        }
    }
}

// PW and PWCode share their index: a password matching PW[n] yields the mask PWCode[n]. Index 0 is
// the administrator, whose entry goes to the security handler instead.
TEST(PasswordDialog, LevelPasswordsSetTheirMasksAndAWrongOneLocksEverything) {
    ProjectModel m;
    m.EinstData.PW = {HashProjectPassword(QStringLiteral("admin")), HashProjectPassword(QStringLiteral("eins")),
                      QStringLiteral("gleich"), HashProjectPassword(QStringLiteral("gleich"))}; // level 2 in old clear form
    m.EinstData.PWCode = {0xFF, 0x01, 0x02, 0x04};
    struct Case {
        const char* entry;
        int mask;
        bool wrong;
    };
    // "gleich" is stored at index 2 and index 3, and the expected 0x04 is PWCode[3], so the higher
    // index decides. A wrong entry sets all 28 low bits, while an empty one leaves the mask
    // untouched and gives no message.
    const Case cases[] = {{"eins", 0x01, false}, {"gleich", 0x04, false}, {"falsch", 0x0FFFFFFF, true}, {"", -1, false}};
    for (const Case& c : cases) {
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        // Starts at -1, a value that none of the level codes has, so an untouched mask can be told
        // from one that was set.
        int mask = -1;
        TPasswordF d(m, prompts, mask);
        d.setSecurityHandler([](ProjectModel&, UserPrompts&, int&) { FAIL() << "only the administrator password opens it"; });
        d.passwordEdt()->setText(QString::fromUtf8(c.entry));
        d.pressOk();
        EXPECT_EQ(mask, c.mask) << c.entry;
        EXPECT_EQ(prompts.messages.contains(QStringLiteral("Falsches Kennwort")), c.wrong) << c.entry;
    }
    // The administrator password opens the security window, whose OK unlocks everything.
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    // Starts fully locked, so the 0 expected below can only come from the handler having run.
    int mask = 0x0FFFFFFF;
    TPasswordF d(m, prompts, mask);
    d.setSecurityHandler([](ProjectModel& model, UserPrompts& p, int& accessMask) {
        TSecurityF security(model, p);
        security.pressOk();
        accessMask = 0;
    });
    // The surrounding blanks must not matter: the entry still has to match "admin".
    d.passwordEdt()->setText(QStringLiteral(" admin "));
    d.pressOk();
    EXPECT_EQ(mask, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("admin"), m.EinstData.PW[0])); // kept: nothing typed
}

// Edits are gathered per level inside the window and reach the model on OK. Changing the level
// checks the password of the level being left, and a refusal keeps the window there.
TEST(SecurityWindow, RefusesALongPasswordNeverShowsOneAndStoresOnOk) {
    ProjectModel m;
    m.EinstData.PW[0] = HashProjectPassword(QStringLiteral("admin"));
    m.EinstData.PWCode[0] = 0x08;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    TSecurityF d(m, prompts);
    EXPECT_TRUE(d.passwEdt()->text().isEmpty());
    // Box n stands for bit n of the access code: 0x08 is 1 << 3, so box 3 is the one checked.
    EXPECT_TRUE(d.bitBox(3)->isChecked());
    EXPECT_FALSE(d.adminLabel()->isHidden());
    // Twelve characters, two above the limit, so the change to level 1 has to fail.
    d.passwEdt()->setText(QStringLiteral("zwölfZeichen"));
    d.chooseLevel(1);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Das Kennwort darf höchstens 10 Zeichen haben.")});
    EXPECT_EQ(d.pwBox()->currentIndex(), 0); // stays on the level
    // Short enough now, so the same change succeeds and the field and boxes below belong to level
    // 1.
    d.passwEdt()->setText(QStringLiteral("neuadmin"));
    d.chooseLevel(1);
    d.passwEdt()->setText(QStringLiteral("stufe1"));
    d.bitBox(6)->setChecked(true);
    Shot(d, QStringLiteral("security-level"));
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("admin"), m.EinstData.PW[0])); // nothing stored yet
    d.pressOk();
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("neuadmin"), m.EinstData.PW[0]));
    EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("stufe1"), m.EinstData.PW[1]));
    // Only box 6 was checked on this level, and 1 << 6 is 0x40.
    EXPECT_EQ(m.EinstData.PWCode[1], 0x40);
    EXPECT_TRUE(m.ProjectChanged);
}

// Covers setting a password in a project that has none, then opening a project that already has
// one, with a wrong and a right entry.
TEST(ProjectPasswordDialog, RefusesShortAndDifferingPasswordsAndAWrongEntry) {
    struct Case {
        const char* typedNew;
        const char* confirm;
        const char* message;
        bool stored;
    };
    // Three characters are too few, four are enough. Both fields are compared after trimming, so "
    // abcd " and "abcd" agree.
    const Case cases[] = {
        {"abc", "abc", "Ungültiges Kennwort, das Kennwort muss mindestens 4 Zeichen haben.", false},
        {"abcd", "abce", "Die Kennwörter stimmen nicht überein, Kennwort nicht angelegt oder geändert", false},
        {"  abcd ", "abcd", "Neues Kennwort akzeptiert, das Projekt muss gespeichert werden damit das Kennwort "
                            "aktiviert wird.",
         true},
    };
    for (const Case& c : cases) {
        ProjectModel m;
        QueuedPrompts prompts{QueuedPrompts::OkToAll};
        TProjPasswF d(m, prompts);
        EXPECT_TRUE(d.newPasswordButton()->isEnabled());
        d.pressNewPassword();
        d.newPasswEd()->setText(QString::fromUtf8(c.typedNew));
        d.confirmPasswEd()->setText(QString::fromUtf8(c.confirm));
        d.pressTakeOver();
        EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(!m.EinstData.ProjPassw.isEmpty(), c.stored);
        if (c.stored) {
            EXPECT_TRUE(IsHashedPassword(m.EinstData.ProjPassw));
            EXPECT_TRUE(CheckPasswordAgainstStored(QStringLiteral("abcd"), m.EinstData.ProjPassw)); // stored trimmed
        }
    }
    ProjectModel m;
    m.EinstData.ProjPassw = HashProjectPassword(QStringLiteral("abcd"));
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    TProjPasswF d(m, prompts);
    EXPECT_FALSE(d.newPasswordButton()->isEnabled());
    d.passwEd()->setText(QStringLiteral("abcx"));
    d.passwordTyped();
    EXPECT_FALSE(d.newPasswordButton()->isEnabled());
    d.pressOk();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Falsches Kennwort")});
    // A wrong password must not close the dialog as accepted, so the same dialog can take the
    // right entry next.
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.passwEd()->setText(QStringLiteral(" abcd "));
    d.passwordTyped();
    Shot(d, QStringLiteral("project-password"));
    d.pressOk();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Deleting with an empty entry field says nothing.
    ProjectModel empty;
    empty.EinstData.ProjPassw = HashProjectPassword(QStringLiteral("abcd"));
    QueuedPrompts quiet{QueuedPrompts::OkToAll};
    TProjPasswF del(empty, quiet);
    del.pressNewPassword();
    del.pressTakeOver();
    EXPECT_TRUE(empty.EinstData.ProjPassw.isEmpty());
    EXPECT_TRUE(quiet.messages.isEmpty());
}

} // namespace

} // namespace quintor
