/*
 * Leads through three pages in one dialog; ActStep decides which text is shown and what the next
 * button does. start has to run before the dialog is shown: it loads the connection settings and
 * sees to the PC's own address. Leaving step 2 saves the entered address, and step 3 launches an
 * external program whose process id a timer then watches until it is gone. The steps share their
 * data through the model's EinstData.
 */
#include "config/dialogs/ConfigAssistF.h"

#include "config/peers/PeerService.h"
#include "config/model/ProgramSettings.h"
#include "controls/ModalRun.h"
#include "controls/ReturnButton.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <csignal>

namespace quintor {

namespace {
const QString kOwnAddressMissing = QStringLiteral(
    "Die eigene IP-Adresse muss ausgewählt werden. Bitte vervollständigen Sie die Verbindungsdaten");

// ShowStep keeps ActStep between 1 and 3 before the text is fetched, so the default branch is step
// 3.
QStringList stepLines(int step) {
    switch (step) {
    case 1:
        return {QStringLiteral("Der Konfigurationsassistent wird Ihnen nun helfen die Konfiguration für die "
                               "Verbindung zur Zentrale einzurichten."),
                QStringLiteral("Bei der Konfiguration muss die IP-Adresse oder der Netzwerkname der Zentrale "
                               "angegeben werden."),
                QStringLiteral(
                    "Wir empfehlen der Zentrale eine feste IP-Adresse zu geben, damit diese sich durch "
                    "die DHCP-Einstellungen des Routers nicht ändern kann. Zudem unterstützen nicht "
                    "alle Router durchgängig den Zugriff über Netzwerknamen."),
                QStringLiteral("Klicken Sie bitte auf [Weiter]")};
    case 2:
        return {QStringLiteral("Bitte überprüfen Sie die angegebene IP-Adresse bzw. den Netzwerknamen der "
                               "Zentrale."),
                QStringLiteral("Klicken Sie bitte auf [Weiter]")};
    default:
        return {QStringLiteral("Das Programm versucht nun automatisch eine Verbindung zur Zentrale herzustellen "
                               "und die Konfigurationsdatei der Zentrale zu erstellen."),
                QStringLiteral("Wenn Sie eine CCU als Zentrale verwenden muss vor diesem Schritt die "
                               "Zusatzsoftware für die CCU installiert worden sein. Infos dazu finden Sie in den "
                               "Hilfetexten zur Installation"),
                QStringLiteral("Klicken Sie bitte auf [Weiter]")};
    }
}
} // namespace

TConfigAssistF::TConfigAssistF(ProjectModel& model, ProgramSettings& settings, UserPrompts& prompts,
                               QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Konfigurationsassistent"));
    // Address source and program path are only defaults here; they are first used in start and
    // startControlProgram, so they can be replaced until then.
    localAddresses = [] { return TPeerService::localAddresses(); };
    controlProgram = QDir(settings_.ProgramDir).filePath(QStringLiteral("DravixWin"));
    auto* layout = new QVBoxLayout(this);
    assistTextMm_ = new QPlainTextEdit(this);
    assistTextMm_->setReadOnly(true);
    layout->addWidget(assistTextMm_);
    inputPn_ = new QWidget(this);
    auto* input = new QHBoxLayout(inputPn_);
    headerLb_ = new QLabel(inputPn_);
    inputEd_ = new QLineEdit(inputPn_);
    input->addWidget(headerLb_);
    input->addWidget(inputEd_);
    inputPn_->hide();
    layout->addWidget(inputPn_);
    auto* buttons = new QDialogButtonBox(this);
    // With the action role the button box only reports the click. An accept or reject role would
    // emit the box's accepted or rejected signal, and the latter closes the dialog.
    backBt_ = buttons->addButton(QStringLiteral("&Zurück"), QDialogButtonBox::ActionRole);
    nextBt_ = buttons->addButton(QStringLiteral("&Weiter"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(backBt_, &QPushButton::clicked, this, &TConfigAssistF::pressBack);
    connect(nextBt_, &QPushButton::clicked, this, &TConfigAssistF::pressNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Return goes on ("Weiter") wherever the focus is, never back.
    SetReturnButton(*this, nextBt_);
    waitTimer_ = new QTimer(this);
    waitTimer_->setInterval(200);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone counts as
    // ended, since a failure for lack of permission means that the process is still there. The
    // test for a positive id matters because kill treats 0 and negative ids as process groups.
    connect(waitTimer_, &QTimer::timeout, this, [this] {
        // The program was started detached: it has ended once no process has its id.
        if (pid_ > 0 && ::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH) {
            pid_ = 0;
            waitTimer_->stop();
            accept();
        }
    });
    resize(560, 340);
    // The names the tests reach the controls by.
    assistTextMm_->setObjectName(QStringLiteral("assistTextMm"));
    inputPn_->setObjectName(QStringLiteral("inputPn"));
    inputEd_->setObjectName(QStringLiteral("inputEd"));
    backBt_->setObjectName(QStringLiteral("backBt"));
    nextBt_->setObjectName(QStringLiteral("nextBt"));
}

bool TConfigAssistF::ownAddressMissing() const { return model_.EinstData.IPAdrOwn.trimmed().size() < 7; }

// Step 1 shows only fixed text, so it can be displayed before the settings are loaded. The loading
// must come before the address check, which reads the loaded value.
void TConfigAssistF::start() {
    ActStep = 1;
    ShowStep();
    LoadConnectionSettings(model_);
    if (ownAddressMissing()) {
        // What showing and hiding the hardware window does: the only local address becomes the own one.
        const QStringList addresses = localAddresses ? localAddresses() : QStringList();
        if (addresses.size() == 1) model_.EinstData.IPAdrOwn = addresses.first();
    }
    // Checked again because the step above may have filled the address. With one local address the
    // user sees no warning; with none or several the choice is left to the user.
    if (ownAddressMissing()) {
        prompts_.showMessage(MessageKind::Warning, kOwnAddressMissing);
        if (showHardwareWindow) showHardwareWindow();
    }
}

void TConfigAssistF::ShowStepText() { assistTextMm_->setPlainText(stepLines(ActStep).join(u'\n')); }

// Puts buttons and input panel back to their common state first, so each step changes only what
// differs. ActStep is also limited here, which lets pressNext and pressBack simply count up or
// down.
void TConfigAssistF::ShowStep() {
    backBt_->setEnabled(true);
    nextBt_->setEnabled(true);
    inputPn_->hide();
    nextBt_->setText(QStringLiteral("&Weiter"));
    if (ActStep > 3) ActStep = 3;
    if (ActStep <= 1) {
        ActStep = 1;
        backBt_->setEnabled(false);
    }
    ShowStepText();
    if (ActStep == 2) {
        TEinstData& e = model_.EinstData;
        inputEd_->setText(e.IPCentr);
        headerLb_->setText(QStringLiteral("IP-Adresse der Zentrale"));
        // A port of 0 means none is stored and is filled in silently. This has to precede the
        // comparison below, or 0 would raise the warning meant for a differing port such as 2111.
        if (e.PortDravx == 0) e.PortDravx = 2110;
        inputPn_->show();
        if (e.PortDravx != 2110) {
            e.PortDravx = 2110;
            prompts_.showMessage(MessageKind::Warning,
                                 QStringLiteral("Zentralenport wurde verändert und auf 2110 gesetzt."));
        }
    }
}

// Step 1 just moves on, step 2 stores the connection settings first, and step 3 starts the control
// program without advancing.
void TConfigAssistF::pressNext() {
    if (ActStep == 2) {
        TEinstData& e = model_.EinstData;
        if (ownAddressMissing()) {
            prompts_.showMessage(MessageKind::Warning,
                                 kOwnAddressMissing + QStringLiteral(" vor einem neuen Start des Verbindungsassistenten."));
            if (showHardwareWindow) showHardwareWindow();
            // The entry is still saved below before the wizard closes. The address isn't tested
            // again after the hardware window, so the wizard ends even if it was supplied there.
            closeAfterStep_ = true;
        }
        e.IPDravx = inputEd_->text().trimmed();
        if (e.PortDravx == 0) e.PortDravx = 2110;
        // Only an unset own port gets the default; a stored one is kept.
        if (e.PortOwn == 0) e.PortOwn = 3101;
        SaveConnectionSettings(model_);
        if (closeAfterStep_) {
            reject();
            return;
        }
    } else if (ActStep == 3) {
        // Returns before ShowStep, which would replace the waiting note and enable the buttons
        // again.
        startControlProgram();
        return;
    }
    ++ActStep;
    ShowStep();
}

// Both step buttons are locked so that the program can't be started twice during the wait. Cancel
// stays usable; it closes the wizard while the detached program runs on.
void TConfigAssistF::startControlProgram() {
    backBt_->setEnabled(false);
    nextBt_->setEnabled(false);
    qint64 pid = 0;
    // A missing or non-executable file, a failed start and an unusable process id all end alike: a
    // message, then the wizard closes.
    if (!QFileInfo(controlProgram).isExecutable() ||
        !QProcess::startDetached(controlProgram, {QStringLiteral("*A1")}, QString(), &pid) || pid <= 0) {
        prompts_.showMessage(MessageKind::Error,
                             QStringLiteral("Das Steuerprogramm der Zentrale konnte nicht gestartet werden: ") +
                                 QDir::toNativeSeparators(controlProgram));
        accept();
        return;
    }
    pid_ = pid;
    assistTextMm_->appendPlainText(QStringLiteral("\nWarte auf das Ende des Steuerprogramms ..."));
    waitTimer_->start();
}

// Nothing is saved on the way back; when step 2 is shown again, its field is refilled from the
// model.
void TConfigAssistF::pressBack() {
    --ActStep;
    ShowStep();
}

void TConfigAssistF::execute(ProjectModel& model, ProgramSettings& settings, UserPrompts& prompts,
                             std::function<void()> showHardwareWindow, QWidget* parent) {
    TConfigAssistF wizard(model, settings, prompts, parent);
    // The handler must be set before start, which may already call it when the own address is
    // missing.
    wizard.setHardwareWindowHandler(std::move(showHardwareWindow));
    wizard.start();
    ExecModal(wizard);
}

} // namespace quintor
