// The main window's close sequence: the unsaved question, the settings, the
// programs started from here, the unregistration at the gateways.
#include "config/editor/MainF.h"

#include "config/editor/DialogService.h"
#include "config/editor/MsgListF.h"
#include "config/model/ProjectMode.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectFileDialogs.h"
#include "config/model/ProjectFileWriter.h"
#include "config/model/ProjectModel.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/PeerRegistration.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace quintor {

QString TMainF::UnsavedQuestion() {
    return QStringLiteral("Die letzten Änderungen wurden noch nicht gespeichert.") + u'\n' +
           QStringLiteral("Soll jetzt gespeichert werden ?");
}

// The close sequence: the questions (unsaved changes, the engine that runs; an
// engine the user chose to stop is stopped first), the closing steps (the settings),
// then the unregistration at the gateways, each call bounded as the engine bounds
// its own at its end and the whole within closeLimitMs_ (what is not answered by
// then is given up), then the window closes, also when a peer stays silent. The
// status line says what it waits for meanwhile, and no command starts.
void TMainF::closeEvent(QCloseEvent* event) {
    if (closing_ == Closing::Unregistering || closing_ == Closing::EndingClient ||
        closing_ == Closing::EndingEngine) {
        event->ignore();
        return;
    }
    if (closing_ == Closing::None) {
        if (!askToSave()) {
            event->ignore();
            return;
        }
        switch (askEngineAtClose()) {
        case MessageAnswer::Cancel:
            event->ignore();
            return;
        case MessageAnswer::No:
            // The engine is stopped first; the close goes on once the stop command ends.
            closing_ = Closing::EndingEngine;
            event->ignore();
            showClosing(QStringLiteral("Das Programm wird beendet: die Dravix wird beendet …"));
            hooks_.stopExecution();
            return;
        default:
            closing_ = Closing::EngineDecided;
            break;
        }
    }
    if (closing_ == Closing::EngineDecided) {
        FormClose();
        // The client started from here ends first; the close goes on once it has.
        if (endVisualisation()) {
            closing_ = Closing::EndingClient;
            event->ignore();
            return;
        }
        closing_ = Closing::ClientEnded;
    }
    if (closing_ == Closing::ClientEnded && win_.Registration && win_.Registration->registered()) {
        closing_ = Closing::Unregistering;
        event->ignore();
        showClosing(QStringLiteral("Das Programm wird beendet: Abmeldung bei Zentrale und Gateways …"));
        const auto finish = [self = QPointer<TMainF>(this)] {
            if (self) self->closeAfterUnregistering();
        };
        QTimer::singleShot(closeLimitMs_, this, finish);
        win_.Registration->unregisterAllWithin(unregisterGraceMs_, finish);
        return;
    }
    closing_ = Closing::None;
    event->accept();
    emit closed();
}

void TMainF::showClosing(const QString& what) {
    StatusPanel1->setText(what);
    menuBar()->setEnabled(false);
    ToolBar1->setEnabled(false);
    setCursor(Qt::WaitCursor);
}

bool TMainF::endVisualisation() {
    if (!LumaraWasCalledByMain || !hooks_.closeVisualisation) return false;
    auto ended = std::make_shared<bool>(false);
    hooks_.closeVisualisation([self = QPointer<TMainF>(this), ended] {
        *ended = true;
        if (!self || self->closing_ != Closing::EndingClient) return;
        self->closing_ = Closing::ClientEnded;
        self->close();
    });
    if (*ended) return false;
    showClosing(QStringLiteral("Das Programm wird beendet: die Visualisierung wird geschlossen …"));
    return true;
}

void TMainF::closeAfterUnregistering() {
    if (closing_ != Closing::Unregistering) return;
    closing_ = Closing::Unregistered;
    unsetCursor();
    close();
}

void TMainF::closeWithoutQuestion() {
    askUnsaved_ = false;
    close();
}

bool TMainF::askToSave() {
    if (!model_.ProjectChanged || !askUnsaved_) return true;
    switch (model_.prompts().showMessage(MessageKind::Warning, UnsavedQuestion(), MessageButtons::YesNoCancel)) {
    case MessageAnswer::Yes:
        return saveProject();
    case MessageAnswer::No:
        return true;
    default:
        return false;
    }
}

QString TMainF::EngineAtCloseQuestion(const QString& project) {
    return QStringLiteral("Die Dravix führt das Projekt „%1“ aus.").arg(project) + u'\n' +
           QStringLiteral("Soll sie weiterlaufen, wenn Quintordesk beendet wird?") + u'\n' +
           QStringLiteral("(Ja: sie läuft weiter und wird beim nächsten Start angezeigt; Nein: sie wird beendet)");
}

MessageAnswer TMainF::askEngineAtClose() {
    // Only the engine shown running (this project's, on this PC) and only while no run
    // command runs; a program ended by a signal leaves it running.
    if (!askUnsaved_ || model_.EinstData.DravxInCent || !PCUlmoActive() || !runCommandsEnabled_ ||
        !hooks_.stopExecution)
        return MessageAnswer::Yes;
    return model_.prompts().showMessage(MessageKind::Confirmation, EngineAtCloseQuestion(model_.ProjectName),
                                        MessageButtons::YesNoCancel);
}

void TMainF::runCommandFinished() {
    if (closing_ != Closing::EndingEngine) return;
    closing_ = Closing::EngineDecided;
    unsetCursor();
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMainF::FormClose() {
    TEinstData& e = model_.EinstData;
    e.MainWinTop = y();
    e.MainWinLeft = x();
    if (win_.MsgListF) {
        const QRect place = win_.MsgListF->geometry();
        e.InfoWinTop = place.top();
        e.InfoWinLeft = place.left();
        e.InfoWinWidth = place.width();
        e.InfoWinHeight = place.height();
    }
    if (win_.HdwInterfacesF) e.CentTypeCount = win_.CentralTypeCount;
    SaveInstallationDefaults(model_, settings_.DataDir);
    SaveSettings(model_, settings_);
    TBidCosService* bidCos = win_.InterfacePrograms ? &win_.InterfacePrograms->bidCos() : nullptr;
    if (!PCUlmoActive() && bidCos && bidCos->state() == TBidCosState::Running && !bidCos->stop())
        model_.prompts().showMessage(MessageKind::Error,
                                     QStringLiteral("Fehler beim Beenden des Bidcos-Services"));
    if (!e.DravxInCent && !PCUlmoActive() && win_.InterfacePrograms)
        win_.InterfacePrograms->closeStartedPrograms();
    if (DebugLogOpen) {
        debugLog_.close();
        DebugLogOpen = false;
    }
    projectFiles_.releaseLock();
}

void TMainF::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    model_.FreeProjectLists();
}

} // namespace quintor
