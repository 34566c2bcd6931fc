// The device editors over the hardware project: the simulators copied in as the
// FHZ interface programs, the PC mode with short pauses, the beeps recorded and a
// hardware window that collects the device events.
#pragma once

#include "common/qt/PeerCall.h"
#include "config/devedit/AddressLearning.h"
#include "config/devedit/DevEditServices.h"
#include "config/devedit/LearnCancelF.h"
#include "config/peers/ConfigModePrograms.h"
#include "config/peers/InterfacePrograms.h"
#include "controls/Beep.h"
#include "testsupport/SilentListener.h"
#include "testsupport/config/PeerServiceTestAccess.h"
#include "testsupport/qt/GuiTestApp.h"
#include "testsupport/qt/WindowChild.h"
#include "testsupport/qt/WritePicture.h"
#include "testsupport/windows/HardwareWindowFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace quintor {

class DevEditFixture : public HardwareWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HardwareWindowFixture::SetUp());
        SetBeepHook([this](BeepKind kind) { beeps.push_back(kind); });
        model.InitDayList();
        model.EinstData.CentTypeName = QStringLiteral("PC");
        ASSERT_NO_FATAL_FAILURE(openHardwareWindow());
        model.EinstData.DravxInCent = false; // PC mode: the interface programs run here
        PeerServiceTestAccess::setRegisterPause(*registration, 1);
        PeerServiceTestAccess::setProgramStartPause(*programs, 1);
        services.peers = peers.get();
        services.registration = registration.get();
        services.programs = programs.get();
        services.sendPauseMs = 0;
        services.sendSettleMs = 0;
        services.learnEndPauseMs = 1;
    }
    void TearDown() override {
        enoGateway.reset();
        if (programs) {
            programs->configMode().endAll();
            EXPECT_TRUE(WaitUntil([this] { return !programs->configMode().anyRunning(); }, 15000));
        }
        HardwareWindowFixture::TearDown();
        SetBeepHook({});
    }

    // A module of count channels, each with its object "<name>_<n>".
    PPSModul addModule(const QString& name, int modId, int count, int sysId = 2000, int devCode = 1) {
        PPSModul module = HardwareWindowFixture::addModule(name, modId, count);
        module->ModTyp = QStringLiteral("FS20 Test");
        for (const PDevice& dev : module->DeviceList) {
            dev->SysID = sysId;
            dev->ObjP->DevCode = devCode;
            dev->ObjP->TypInfo = QStringLiteral("1Z:aus;2Z:ein");
        }
        return module;
    }
    // SimEnocean as the project's gateway "Eno" on the moved port 14000, logging to enoLog().
    void startEnoGateway() {
        enoGateway = std::make_unique<SimProcess>(QStringLiteral("SimEnocean"),
                                                  QStringList{QStringLiteral("--port"),
                                                              QString::number(TestPort(14000)),
                                                              QStringLiteral("--log"), enoLog()});
        ASSERT_TRUE(enoGateway->started());
        ASSERT_TRUE(WaitForListener(TestPort(14000)));
        addGateway(QStringLiteral("Eno"), 100, 14000, QStringLiteral("127.0.0.1"), 14000);
    }
    QString enoLog() const { return folder.path() + QStringLiteral("/eno.log"); }

    // Runs action once pred holds (checked every 20 ms on the event loop).
    void when(std::function<bool()> pred, std::function<void()> action) {
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, pred, action] {
            if (!pred()) return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start();
    }
    // Runs action once the wait for a device event has begun (its cancel window shows).
    void whenWaiting(QWidget& editor, std::function<void()> action) {
        when(
            [&editor] {
                auto* learning = child<AddressLearning>(editor, "AddressLearning");
                return learning && learning->waiting() && cancelWindow(editor)->isVisible();
            },
            std::move(action));
    }
    // Presses "Abbruch" when nothing matched within 15 s, so a failing test ends.
    void cancelAfterTimeout(QWidget& editor) {
        QWidget* const cancel = cancelWindow(editor);
        QTimer::singleShot(15000, cancel, [cancel] {
            if (cancel->isVisible()) child<QPushButton>(*cancel, "CancelBt")->click();
        });
    }
    // Peer calls end only by "Abbruch" (no deadline, no library limit).
    void onlyCancelEndsPeerCalls() {
        PeerServiceTestAccess::setPeerDeadline(*peers, 600000);
        PeerServiceTestAccess::library(*peers).SetCallTimeouts(600000, 600000);
    }
    // Once the cancel window shows: its text into shown, its picture as shot, then "Abbruch".
    void cancelOnceShown(QWidget& editor, QString& shown, const QString& shot) {
        when([&editor] { return cancelWindow(editor)->isVisible(); },
             [&editor, &shown, shot] {
                 shown = child<QLabel>(*cancelWindow(editor), "TextLb")->text();
                 picture(*cancelWindow(editor), shot);
                 QTimer::singleShot(200, &editor,
                                    [&editor] { child<QPushButton>(*cancelWindow(editor), "CancelBt")->click(); });
             });
    }
    // Ends the peer that never answered; the calls given up end with it, and
    // their late end shows nothing.
    template <typename Peer> void endSilentPeer(std::unique_ptr<Peer> peer) {
        PeerServiceTestAccess::library(*peers).SetCallTimeouts(0, 0);
        peer.reset();
        EXPECT_TRUE(WaitUntil([] { return TPeerCall::givenUpPending() == 0; }, 30000));
        QElapsedTimer settle;
        settle.start();
        WaitUntil([&] { return settle.elapsed() > 300; });
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    }
    // Clicks the editor's button as a person does (it must be enabled).
    static void click(QWidget& editor, const char* button) {
        QPushButton* b = child<QPushButton>(editor, button);
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->isEnabled()) << button;
        b->click();
    }
    // Presses the editor's button and lets the event loop run until the talk with
    // the devices it began (connection, learning, registration) has ended.
    static void press(QWidget& editor, const char* button) {
        auto* learning = child<AddressLearning>(editor, "AddressLearning");
        QPushButton* b = child<QPushButton>(editor, button);
        ASSERT_TRUE(learning && b);
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
        ASSERT_TRUE(WaitUntil([learning] { return !learning->busy(); }, 60000)) << button << " did not end";
    }
    // The editor's cancel window of the address learning ("Abbruch" while a wait runs).
    static QWidget* cancelWindow(QWidget& editor) { return child<QWidget>(editor, "CancelF"); }

    // The "DAS=" values of the saved project's devices, in file order.
    QStringList savedAddresses() { return savedValues(QStringLiteral("DAS=")); }
    static void picture(QWidget& window, const QString& name) {
        WritePicture(window, QStringLiteral("shots/devedit"), name);
    }

    std::vector<BeepKind> beeps;
    DevEditServices services{model, settings};
    std::unique_ptr<SimProcess> enoGateway;
};

} // namespace quintor
