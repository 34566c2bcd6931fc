// The connection wizard: the own-address check, the central port, the stored
// connection settings and the engine control program it starts and waits for.
#include "config/dialogs/ConfigAssistF.h"
#include "config/dialogs/tests/ConfigAssistFTestAccess.h"
#include "config/dialogs/tests/DialogTestSupport.h"
#include "common/qt/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quintor {

namespace {

// The wizard is declared last and so destroyed first, while the model, settings and prompts it was
// given still exist.
struct Wizard {
    ProjectModel m;
    ProgramSettings s;
    QueuedPrompts prompts{QueuedPrompts::OkToAll};
    int hardwareShown = 0;
    std::unique_ptr<TConfigAssistF> w;

    explicit Wizard(QStringList addresses) {
        // The wizard stores connection settings that outlast a test, so the key is removed before
        // each wizard is built.
        SettingsKey::remove(QStringLiteral("Software\\Zelvaro\\central"));
        w = std::make_unique<TConfigAssistF>(m, s, prompts);
        // A fixed address list makes the own-address check independent of the machine the tests
        // run on.
        w->setLocalAddresses([addresses] { return addresses; });
        w->setHardwareWindowHandler([this] { ++hardwareShown; });
    }
};

// A single local address leaves no choice and is taken over without a message; with two, the
// wizard reports the open choice and calls the hardware window handler once.
TEST(ConfigAssist, OneLocalAddressPassesTheOwnAddressTestSilently) {
    Wizard one({QStringLiteral("192.168.1.20")});
    one.w->start();
    EXPECT_TRUE(one.prompts.messages.isEmpty());
    EXPECT_EQ(one.m.EinstData.IPAdrOwn, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(one.hardwareShown, 0);
    EXPECT_FALSE(ConfigAssistFControls::backBt(*one.w)->isEnabled());

    Wizard two({QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.2")});
    two.w->start();
    ASSERT_EQ(two.prompts.messages.size(), 1);
    EXPECT_TRUE(two.prompts.messages[0].startsWith(QStringLiteral("Die eigene IP-Adresse muss ausgewählt werden.")));
    EXPECT_EQ(two.hardwareShown, 1);
    two.w->pressNext();
    two.w->pressNext(); // step 2 without an own address: reported again, and the wizard closes
    EXPECT_TRUE(two.prompts.messages.last().endsWith(QStringLiteral(" vor einem neuen Start des Verbindungsassistenten.")));
    EXPECT_EQ(two.w->result(), QDialog::Rejected);
}

TEST(ConfigAssist, StepTwoSetsTheCentralPortAndStoresTheConnection) {
    Wizard z({QStringLiteral("192.168.1.20")});
    z.w->start();
    // 2111 is a port the wizard does not keep: it must go to 2110 with one message. The own port 0
    // must be filled in, with 3101, by the time step 3 is reached.
    z.m.EinstData.PortDravx = 2111;
    z.m.EinstData.PortOwn = 0;
    z.m.EinstData.IPCentr = QStringLiteral("192.168.1.5");
    z.w->pressNext();
    EXPECT_EQ(z.w->step(), 2);
    EXPECT_EQ(z.prompts.messages, QStringList{QStringLiteral("Zentralenport wurde verändert und auf 2110 gesetzt.")});
    EXPECT_EQ(z.m.EinstData.PortDravx, 2110);
    EXPECT_FALSE(ConfigAssistFControls::inputPn(*z.w)->isHidden());
    EXPECT_EQ(ConfigAssistFControls::inputEd(*z.w)->text(), QStringLiteral("192.168.1.5"));
    Shot(*z.w, QStringLiteral("connection-wizard-step2"));
    // Back from step 2 returns to the first step, where the back button is disabled; going forward
    // again must still work.
    z.w->pressBack();
    EXPECT_FALSE(ConfigAssistFControls::backBt(*z.w)->isEnabled());
    z.w->pressNext();
    // The blanks around the name check that the entry is trimmed before it is stored.
    ConfigAssistFControls::inputEd(*z.w)->setText(QStringLiteral(" zentrale.local "));
    z.w->pressNext();
    EXPECT_EQ(z.w->step(), 3);
    EXPECT_EQ(z.m.EinstData.PortOwn, 3101);

    // A fresh model shows that the values come from the stored settings and not from the model the
    // wizard worked on.
    ProjectModel back;
    LoadConnectionSettings(back);
    EXPECT_EQ(back.EinstData.IPDravx, QStringLiteral("zentrale.local"));
    EXPECT_EQ(back.EinstData.PortDravx, 2110);
}

TEST(ConfigAssist, StepThreeStartsTheControlProgramAndWaitsForItsEnd) {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("arguments"));
    const QString program = dir.filePath(QStringLiteral("DravixWin"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A shell script stands for the control program: it writes its arguments to the marker file
    // and then sleeps 0.3 seconds, long enough for the test to see the wizard waiting.
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\nsleep 0.3\n").arg(marker).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Wizard z({QStringLiteral("192.168.1.20")});
    z.s.ProgramDir = dir.path();
    // Built anew so that the wizard is constructed with ProgramDir already set; the address list
    // has to be given to the new one again.
    z.w = std::make_unique<TConfigAssistF>(z.m, z.s, z.prompts);
    z.w->setLocalAddresses([] { return QStringList{QStringLiteral("192.168.1.20")}; });
    z.w->start();
    z.w->show();
    // The first two presses lead to steps 2 and 3, the third starts the program.
    z.w->pressNext();
    z.w->pressNext();
    z.w->pressNext();
    EXPECT_TRUE(ConfigAssistFTestAccess::waitingForControlProgram(*z.w));
    // qWaitFor keeps the event loop running, so the wizard can notice the end of the program; it
    // gives up after 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ConfigAssistFTestAccess::waitingForControlProgram(*z.w); }, 20000));
    EXPECT_EQ(z.w->result(), QDialog::Accepted);
    QFile args(marker);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), QByteArray("*A1"));

    // Without the program: a clear error, and the wizard closes.
    Wizard none({QStringLiteral("192.168.1.20")});
    ConfigAssistFTestAccess::setControlProgram(*none.w, dir.filePath(QStringLiteral("fehlt")));
    none.w->start();
    // Jumps straight to step 3, so the one message counted below is the one about the program that
    // does not start. The wizard still closes as accepted.
    ConfigAssistFTestAccess::setStep(*none.w, 3);
    none.w->pressNext();
    ASSERT_EQ(none.prompts.messages.size(), 1);
    EXPECT_TRUE(none.prompts.messages[0].startsWith(QStringLiteral("Das Steuerprogramm der Zentrale konnte nicht")));
    EXPECT_EQ(none.w->result(), QDialog::Accepted);
}

} // namespace

} // namespace quintor
