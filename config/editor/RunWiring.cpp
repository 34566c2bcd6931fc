/*
 * Creates the run controller and connects it in both directions. Its hooks let it reach the cancel
 * window, the message windows, the peer service and the interface programs without knowing them,
 * while the main window's editor hooks turn menu and button commands into controller calls. Its
 * signals then bring state and status texts back to the main window. The program must be fully
 * constructed first, since its window and service pointers are captured here.
 */
#include "config/editor/RunWiring.h"

#include "config/editor/CancelF.h"
#include "config/editor/MainF.h"
#include "config/editor/MsgListF.h"
#include "config/editor/ProgramBlock.h"
#include "config/editor/ShowMesF.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerService.h"
#include "config/run/RunController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace quintor {

TRunController* WireRunController(QuintordeskProgram& program, ProgramSettings& settings,
                                  std::function<void(const QString&, int, const QString&)> goToObj) {
    // These pointers are not owned. They stay valid for the controller because the main window,
    // which owns it, is destroyed before the other parts.
    TMainF* main = program.MainF.get();
    TCancelF* cancel = program.CancelF.get();
    TShowMesF* messages = program.ShowMesF.get();
    TMsgListF* list = program.MsgListF.get();
    TPeerService* hdw = program.Peers.get();
    TInterfacePrograms* programs = program.InterfacePrograms.get();

    RunHooks hooks;
    hooks.waitShow = [cancel](const QString& text) {
        cancel->setText(text);
        cancel->show();
    };
    // The controller asks for this during a wait; the cancel window keeps the answer.
    hooks.waitCancelled = [cancel] { return cancel->cancelState(); };
    hooks.waitHide = [cancel] {
        // Closing is skipped when the window is already gone, for instance after the user closed
        // it.
        if (cancel->isVisible()) cancel->close();
    };
    hooks.showPgmMessage = [messages](const QString& text, int mode, int tics, bool toSysList) {
        messages->ShowPgmMessage(text, mode, tics, toSysList);
    };
    hooks.showMessageList = [list] { list->show(); };
    // May be empty, as the parameter has an empty default.
    hooks.goToObj = std::move(goToObj);
    hooks.comDravix = [hdw](char* buffer, int code, int size, const QString& address, int port) {
        return hdw->sendEngineCommand(buffer, code, size, address, port);
    };
    hooks.setPcEngineActive = [hdw](const QString& version, bool active) {
        hdw->setPcEngineActive(version, active);
    };
    hooks.pcEngineActive = [hdw] { return hdw->pcEngineActive(); };
    // The one BidCoS service, whatever the name.
    hooks.serviceRunning = [programs](const QString&) {
        return programs->bidCos().state() == TBidCosState::Running;
    };
    // Ignores the name as well, so start and the state query above always concern the same
    // service.
    hooks.serviceStart = [programs](const QString&) { return programs->bidCos().start(); };
    hooks.startFHZ2000 = [programs] { return programs->start(TFhzProgram::Fhz2000); };
    hooks.startFHZ1xxx = [programs] { return programs->start(TFhzProgram::Fhz1xxx); };

    // The main window is the parent and deletes the controller, so callers must not.
    auto* run = new TRunController(program.model, settings, std::move(hooks), main);
    // The main window's run commands go through its editor hooks (its menu entries
    // and buttons follow them).
    EditorHooks& editorHooks = main->hooks();
    editorHooks.startExecution = [run] { run->WizardBtClick(); };
    editorHooks.stopExecution = [run] { run->EndUlmoBtClick(); };
    // The int argument of the hook has no effect on the compile command.
    editorHooks.compileProject = [run](int) { run->RunTBtnClick(); };
    editorHooks.startVisualisation = [run] { run->Visualisierung1Click(); };
    // The callback is passed on to the controller, which gets it by move.
    editorHooks.closeVisualisation = [run](std::function<void()> ended) { run->CloseVisualisation(std::move(ended)); };
    editorHooks.engineFound = [run](const QString& version) { run->engineFound(version); };
    editorHooks.projectOpened = [run] { run->projectOpened(); };
    // The program's constructor refreshed the commands before these hooks existed, so they are
    // refreshed again now.
    main->refreshCommands();

    // With the main window as receiver, these connections end when it is destroyed.
    QObject::connect(run, &TRunController::engineActiveChanged, main, &TMainF::showEngineActive);
    QObject::connect(run, &TRunController::wizardCaptionChanged, main, [main] { main->SetWizardCaption(); });
    QObject::connect(run, &TRunController::toolBarEnabled, main, &TMainF::setToolBarEnabled);
    QObject::connect(run, &TRunController::transferBusy, main, &TMainF::showTransferBusy);
    QObject::connect(run, &TRunController::commandsEnabled, main, &TMainF::setRunCommandsEnabled);
    // Listed too, so the status line's timer keeps showing it.
    QObject::connect(run, &TRunController::statusText, main,
                     [main, &model = program.model](const QString& text) {
                         // Gets the same time stamp format as the messages that ShowPgmMessage
                         // lists.
                         model.SysMsgList.add(TShowMesF::SysMsgLine(text));
                         main->showStatus(text);
                     });
    QObject::connect(run, &TRunController::visualisationCalled, main, &TMainF::visualisationCalled);
    QObject::connect(run, &TRunController::commandFinished, main, &TMainF::runCommandFinished);
    // The caption depends on the central type too, so both signals lead to the same update.
    QObject::connect(run, &TRunController::centralTypeChanged, main, [main] { main->SetWizardCaption(); });
    return run;
}

} // namespace quintor
