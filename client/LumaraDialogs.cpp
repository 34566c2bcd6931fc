// The main window's configuration dialogs: connection, connection list, options,
// bitmap folder, speech and the about box.

#include "client/LumaraMainF.h"

#include "client/dialogs/ClientSpeech.h"
#include "client/dialogs/ConListF.h"
#include "client/dialogs/ConnectF.h"
#include "client/dialogs/OptionsF.h"
#include "client/dialogs/SpeechDefF.h"
#include "controls/ModalRun.h"

#include <QAction>

namespace lumara {

void TLumaraMainF::connectionDialogClicked() {
    // The stored settings; the session's address (a start's argument, a followed
    // engine) beside them as such when it is another.
    const QString session = settings_.Config.IPAdrCent;
    const QString stored = hasSavedCentralAddress_ ? savedCentralAddress_ : session;
    TConfig shown = settings_.Config;
    shown.IPAdrCent = stored;
    TConnectF dialog(this, shown);
    if (session != stored) dialog.showSessionAddress(session);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    settings_.Config = dialog.config();
    // An address chosen here is the one used and stored at the end; one left as
    // it was leaves the session's.
    if (settings_.Config.IPAdrCent == stored) {
        settings_.Config.IPAdrCent = session;
        return;
    }
    savedCentralAddress_ = settings_.Config.IPAdrCent;
    hasSavedCentralAddress_ = true;
}

void TLumaraMainF::connectionListClicked() {
    TConListF dialog(this, connectionList_);
    ExecModal(dialog);
}

void TLumaraMainF::optionsClicked() {
    QStringList names;
    for (const TViewInfo& view : live_->views())
        names << view.Name;
    TOptionsF dialog(this, settings_.Config, names, [this](bool noLock) {
        settings_.Config.NoBitmapLock = noLock;
        if (noLock)
            settingsMp_->setEnabled(true);
        else if (settings_.BitmapDirFromConfig)
            settingsMp_->setEnabled(false);
    });
    if (ExecModal(dialog) == QDialog::Accepted) settings_.Config = dialog.config();
    connectionListMp_->setVisible(settings_.Config.ConListEnabled);
}

void TLumaraMainF::bitmapFolderClicked() {
    TSettingsF dialog(this, settings_.Config.DirBMP);
    if (ExecModal(dialog) == QDialog::Accepted) settings_.Config.DirBMP = dialog.dirBMP();
}

TClientSpeech* TLumaraMainF::speech() {
    if (settings_.Config.DisableSpeech) return nullptr;
    if (!speech_)
        speech_ = std::make_unique<TClientSpeech>(settings_.SpeechVoiceIdx, settings_.SpeechVolume,
                                                  settings_.SpeechRate);
    return speech_.get();
}

void TLumaraMainF::speechDefinitionClicked() {
    if (!speech_)
        speech_ = std::make_unique<TClientSpeech>(settings_.SpeechVoiceIdx, settings_.SpeechVolume,
                                                  settings_.SpeechRate);
    TSpeechDefF dialog(this, *speech_);
    const bool ok = ExecModal(dialog) == QDialog::Accepted;
    settings_.SpeechVoiceIdx = dialog.voiceIndex(); // every voice choice counts
    if (ok) {
        settings_.SpeechVolume = dialog.volume();
        settings_.SpeechRate = dialog.rate();
    }
}

void TLumaraMainF::aboutClicked() {
    infoF_->show();
    infoF_->raise();
}

} // namespace lumara
