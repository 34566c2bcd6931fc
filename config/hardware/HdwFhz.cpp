// The "FHZ" and "BidCos" pages: the FHZ interface list and its editor, the states
// of the two interface programs and of the BidCoS service stand-in (the service's
// children).

#include "config/hardware/HdwInterfacesF.h"
#include "controls/OkCancel.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/BidCosService.h"
#include "config/peers/InterfacePrograms.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <vector>

namespace quintor {

namespace {

void setPanel(QLabel* panel, const QString& text, const char* colour) {
    panel->setText(text);
    panel->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
}

} // namespace

void THdwInterfacesF::buildFhzPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("FHZ - Interfaces"), page));
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    FHZInterfLB = new QListWidget(page);
    FHZInterfLB->setObjectName(QStringLiteral("FHZInterfLB"));
    row->addWidget(FHZInterfLB, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    auto button = [&](QPushButton*& b, const QString& text, const char* name, QWidget* parent,
                      QBoxLayout* into) {
        b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        into->addWidget(b);
    };
    button(NewFHZBt, QStringLiteral("&Neu"), "NewFHZBt", page, buttons);
    button(EditFHZBt, QStringLiteral("&Bearbeiten"), "EditFHZBt", page, buttons);
    button(DeleteFHZBt, QStringLiteral("&Löschen"), "DeleteFHZBt", page, buttons);
    DeleteFHZBt->setAutoDefault(false); // Return never deletes
    button(TestFHZ2000ConnectiBt, QStringLiteral("FHZ2000 Verbindungsprüfung"), "TestFHZ2000ConnectiBt", page,
           buttons);
    buttons->addStretch();

    InputFHZPn = new QGroupBox(page);
    InputFHZPn->setObjectName(QStringLiteral("InputFHZPn"));
    auto* input = new QGridLayout(InputFHZPn);
    NameFHZIFEd = new QLineEdit(InputFHZPn);
    NameFHZIFEd->setObjectName(QStringLiteral("NameFHZIFEd"));
    AddrKindLb = new QLabel(QStringLiteral("Seriennummer"), InputFHZPn);
    AddrEd = new QLineEdit(InputFHZPn);
    AddrEd->setObjectName(QStringLiteral("AddrEd"));
    input->addWidget(new QLabel(QStringLiteral("Bezeichnung"), InputFHZPn), 0, 0);
    input->addWidget(NameFHZIFEd, 0, 1);
    input->addWidget(AddrKindLb, 1, 0);
    input->addWidget(AddrEd, 1, 1);
    auto* types = new QGroupBox(QStringLiteral("Interface - Typ"), InputFHZPn);
    auto* typeLayout = new QVBoxLayout(types);
    for (const char* text : {"FHZ2000 (Port 909)", "FHZ1xxxPC", "FHZ1300WLAN (Port991)"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), types);
        typeLayout->addWidget(radio);
        FHZInterfaceTypeRG << radio;
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) FHZTypeChange();
        });
    }
    input->addWidget(types, 2, 0, 1, 2);
    FHZ1xxxPn = new QWidget(InputFHZPn);
    auto* code = new QHBoxLayout(FHZ1xxxPn);
    code->addWidget(new QLabel(QStringLiteral("FHT-Code"), FHZ1xxxPn));
    FHTCodeSE = new QSpinBox(FHZ1xxxPn);
    FHTCodeSE->setObjectName(QStringLiteral("FHTCodeSE"));
    FHTCodeSE->setRange(0, 99);
    code->addWidget(FHTCodeSE);
    input->addWidget(FHZ1xxxPn, 3, 0, 1, 2);
    const OkCancelRow inputButtons = BuildOkCancelRow(
        InputFHZPn,
        {.okFirst = true, .okName = QStringLiteral("InputFHZOKBt"), .cancelName = QStringLiteral("InputFHZCancelBt")});
    input->addLayout(inputButtons.layout, 4, 0, 1, 2);
    InputFHZPn->hide();
    layout->addWidget(InputFHZPn);

    FHZIFPn = new QWidget(page);
    auto* programs = new QGridLayout(FHZIFPn);
    programs->addWidget(new QLabel(QStringLiteral("FHZ2000-Software-Interface"), FHZIFPn), 0, 0);
    FHZ2000ServicePn = new QLabel(FHZIFPn);
    FHZ2000ServicePn->setObjectName(QStringLiteral("FHZ2000ServicePn"));
    FHZ2000ServicePn->setAlignment(Qt::AlignCenter);
    FHZ2000ServicePn->installEventFilter(this);
    programs->addWidget(FHZ2000ServicePn, 0, 1);
    StartFHZ2000Bt = new QPushButton(QStringLiteral("&Starten"), FHZIFPn);
    StartFHZ2000Bt->setObjectName(QStringLiteral("StartFHZ2000Bt"));
    StopFHZ2000Bt = new QPushButton(QStringLiteral("Sto&ppen"), FHZIFPn);
    StopFHZ2000Bt->setObjectName(QStringLiteral("StopFHZ2000Bt"));
    programs->addWidget(StartFHZ2000Bt, 0, 2);
    programs->addWidget(StopFHZ2000Bt, 0, 3);
    programs->addWidget(new QLabel(QStringLiteral("FHZ1xxx-Software-Interface"), FHZIFPn), 1, 0);
    FHZ1xxxServicePn = new QLabel(FHZIFPn);
    FHZ1xxxServicePn->setObjectName(QStringLiteral("FHZ1xxxServicePn"));
    FHZ1xxxServicePn->setAlignment(Qt::AlignCenter);
    programs->addWidget(FHZ1xxxServicePn, 1, 1);
    StartFHZ1xxxBt = new QPushButton(QStringLiteral("&Starten"), FHZIFPn);
    StartFHZ1xxxBt->setObjectName(QStringLiteral("StartFHZ1xxxBt"));
    StopFHZ1xxxBt = new QPushButton(QStringLiteral("Sto&ppen"), FHZIFPn);
    StopFHZ1xxxBt->setObjectName(QStringLiteral("StopFHZ1xxxBt"));
    programs->addWidget(StartFHZ1xxxBt, 1, 2);
    programs->addWidget(StopFHZ1xxxBt, 1, 3);
    auto* note = new QLabel(
        QStringLiteral("Die FHZ-Softwareschnittstellen werden automatisch gestartet und beenden, die "
                       "Option der manuellen Bedienung ist nur für spezielle Fälle und "
                       "Testzwecke vorgesehen."),
        FHZIFPn);
    note->setWordWrap(true);
    programs->addWidget(note, 2, 0, 1, 4);
    layout->addWidget(FHZIFPn);
    layout->addStretch();

    CheckFHZ2000Timer = new QTimer(this);
    CheckFHZ2000Timer->setObjectName(QStringLiteral("CheckFHZ2000Timer")); // the tests reach it by this name
    CheckFHZ2000Timer->setInterval(5000);
    connect(CheckFHZ2000Timer, &QTimer::timeout, this, &THdwInterfacesF::ShowFHZ2000State);
    connect(NewFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::NewFHZBtClick);
    connect(EditFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::EditFHZBtClick);
    connect(FHZInterfLB, &QListWidget::itemDoubleClicked, this, &THdwInterfacesF::EditFHZBtClick);
    connect(DeleteFHZBt, &QPushButton::clicked, this, &THdwInterfacesF::DeleteFHZBtClick);
    connect(TestFHZ2000ConnectiBt, &QPushButton::clicked, this, &THdwInterfacesF::TestFHZ2000ConnectiBtClick);
    connect(inputButtons.ok, &QPushButton::clicked, this, &THdwInterfacesF::InputFHZOKBtClick);
    connect(inputButtons.cancel, &QPushButton::clicked, this, &THdwInterfacesF::InputFHZCancelBtClick);
    connect(AddrEd, &QLineEdit::editingFinished, this, &THdwInterfacesF::AddrEdExit);
    connect(StartFHZ2000Bt, &QPushButton::clicked, this, &THdwInterfacesF::StartFHZ2000BtClick);
    connect(StartFHZ1xxxBt, &QPushButton::clicked, this, &THdwInterfacesF::StartFHZ1xxxBtClick);
    connect(StopFHZ2000Bt, &QPushButton::clicked, this, [this] { programs_.stop(TFhzProgram::Fhz2000); });
    connect(StopFHZ1xxxBt, &QPushButton::clicked, this, [this] { programs_.stop(TFhzProgram::Fhz1xxx); });
}

void THdwInterfacesF::buildBidCosPage(QWidget* page) {
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("BidCoS-Service"), page), 0, 0);
    BicCosServicePn = new QLabel(page);
    BicCosServicePn->setObjectName(QStringLiteral("BicCosServicePn"));
    BicCosServicePn->setAlignment(Qt::AlignCenter);
    layout->addWidget(BicCosServicePn, 0, 1);
    StartBidCosBt = new QPushButton(QStringLiteral("&Starten"), page);
    StartBidCosBt->setObjectName(QStringLiteral("StartBidCosBt"));
    StopBidCosBt = new QPushButton(QStringLiteral("Sto&ppen"), page);
    StopBidCosBt->setObjectName(QStringLiteral("StopBidCosBt"));
    layout->addWidget(StartBidCosBt, 0, 2);
    layout->addWidget(StopBidCosBt, 0, 3);
    BidCosCfgBt = new QPushButton(QStringLiteral("BidCoS-Interfaces konfigurieren"), page);
    BidCosCfgBt->setObjectName(QStringLiteral("BidCosCfgBt"));
    layout->addWidget(BidCosCfgBt, 1, 0, 1, 2);
    DeactivateBidCosCB = new QCheckBox(QStringLiteral("BidCoS auf PC nicht benutzen"), page);
    DeactivateBidCosCB->setObjectName(QStringLiteral("DeactivateBidCosCB"));
    layout->addWidget(DeactivateBidCosCB, 2, 0, 1, 4);
    auto* note = new QLabel(
        QStringLiteral("Der BidCos-Service wird nur für HomeMatic-Interfaces (LAN und USB) benutzt, "
                       "nicht für andere Schnittstellen. FHZ-Schnittstellen müssen im Reiter FHZ "
                       "eingetragen werden."),
        page);
    note->setWordWrap(true);
    layout->addWidget(note, 3, 0, 1, 4);
    layout->setRowStretch(4, 1);
    connect(DeactivateBidCosCB, &QCheckBox::clicked, this,
            [this] { model_.EinstData.DeactivateBidCos = DeactivateBidCosCB->isChecked(); });
    connect(StartBidCosBt, &QPushButton::clicked, this, &THdwInterfacesF::StartBidCosBtClick);
    connect(StopBidCosBt, &QPushButton::clicked, this, &THdwInterfacesF::StopBidCosBtClick);
    connect(BidCosCfgBt, &QPushButton::clicked, this, [this] {
        if (StopBidCosBt->isEnabled())
            model_.prompts().showMessage(
                MessageKind::Information,
                QStringLiteral("Bitte denken Sie daran, dass nach der Änderung der "
                               "Konfiguration der BidCoS-Service neu gestartet werden muss"));
        const QString path = settings_.ProgramDir + QStringLiteral("/Fendrosk");
        if (!QFileInfo(path).isExecutable() || !QProcess::startDetached(path, {}, settings_.ProgramDir))
            model_.prompts().showMessage(MessageKind::Error,
                                         QStringLiteral("Programm %1 nicht gefunden").arg(path));
    });
}

void THdwInterfacesF::fillFHZInterfLB() {
    FHZInterfLB->clear();
    FHZInterfLB->addItems(model_.FHZInterfList.texts());
    if (FHZInterfLB->count() > 0) FHZInterfLB->setCurrentRow(0);
    NewFHZBt->setEnabled(model_.FHZInterfList.count() <= 2);
}

// The engine's address and port as the central page shows them (the settings take
// them over only at OK), for the interface programs' argument.
QString THdwInterfacesF::engineTargetShown() const {
    const TEinstData& e = model_.EinstData;
    QString address = CentIPEd->text().trimmed();
    if (address.isEmpty()) address = e.IPDravx.trimmed();
    if (address.isEmpty()) address = e.IPAdrOwn.trimmed();
    bool ok = false;
    int port = CentPortEd->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) port = e.PortDravx;
    return address + u':' + QString::number(port);
}

void THdwInterfacesF::StartFHZ2000BtClick() {
    if (!programs_.start(TFhzProgram::Fhz2000))
        model_.prompts().showMessage(MessageKind::Error, programs_.startError(TFhzProgram::Fhz2000));
}

void THdwInterfacesF::StartFHZ1xxxBtClick() {
    if (!programs_.start(TFhzProgram::Fhz1xxx))
        model_.prompts().showMessage(MessageKind::Error, programs_.startError(TFhzProgram::Fhz1xxx));
}

// The panel follows the answers: ours, or one started elsewhere that answers
// "ALIVE", runs; its "IFCOUNT" tells how many interfaces it has. The service's
// answers may come after this window has gone.
void THdwInterfacesF::ShowFHZ2000State() {
    if (model_.EinstData.DravxInCent) return;
    const QPointer<THdwInterfacesF> self(this);
    const auto show = [self](bool runs, std::optional<int> count) {
        if (!self || self->model_.EinstData.DravxInCent) return;
        THdwInterfacesF& w = *self;
        if (runs) {
            const int n = count.value_or(0);
            if (n <= 0) {
                setPanel(w.FHZ2000ServicePn, QStringLiteral("aktiv"), "yellow");
                w.CheckFHZ2000Timer->start();
            } else {
                setPanel(w.FHZ2000ServicePn, QStringLiteral("verbunden (%1)").arg(n), "lime");
                if (n < w.model_.FHZ2000Count)
                    w.CheckFHZ2000Timer->start();
                else
                    w.CheckFHZ2000Timer->stop();
            }
            w.StartFHZ2000Bt->setEnabled(false);
            w.StopFHZ2000Bt->setEnabled(true);
        } else {
            w.CheckFHZ2000Timer->stop();
            setPanel(w.FHZ2000ServicePn, QStringLiteral("nicht aktiv"), "red");
            w.StartFHZ2000Bt->setEnabled(true);
            w.StopFHZ2000Bt->setEnabled(false);
        }
    };
    programs_.lookAt(TFhzProgram::Fhz2000, [self, show](bool runs) {
        if (!self) return;
        if (!runs) {
            show(false, std::nullopt);
            return;
        }
        const LibraryCall command = CommandCall(self->peers_, "IFCOUNT", "127.0.0.1", PeerPort(12000));
        if (!command) {
            show(true, std::nullopt);
            return;
        }
        self->callAside(
            nullptr, command,
            // Its end may have come meanwhile.
            [self, show](std::optional<int> n) {
                show(self->programs_.running(TFhzProgram::Fhz2000) ||
                         self->programs_.runsElsewhere(TFhzProgram::Fhz2000),
                     n);
            },
            true);
    });
}

void THdwInterfacesF::ShowFHZ1xxxState() {
    const QPointer<THdwInterfacesF> self(this);
    programs_.lookAt(TFhzProgram::Fhz1xxx, [self](bool running) {
        if (!self) return;
        setPanel(self->FHZ1xxxServicePn, running ? QStringLiteral("aktiv") : QStringLiteral("nicht aktiv"),
                 running ? "lime" : "red");
        self->StartFHZ1xxxBt->setEnabled(!running);
        self->StopFHZ1xxxBt->setEnabled(running);
    });
}

void THdwInterfacesF::ShowBidCosServiceState() {
    const bool running = programs_.bidCos().state() == TBidCosState::Running;
    setPanel(BicCosServicePn, running ? QStringLiteral("aktiv") : QStringLiteral("nicht aktiv"),
             running ? "lime" : "red");
    StartBidCosBt->setEnabled(!running);
    StopBidCosBt->setEnabled(running);
}

void THdwInterfacesF::TestFHZ2000ConnectiBtClick() {
    const std::string engine = toCp1252(model_.EinstData.IPDravx);
    const LibraryCall command = CommandCall(peers_, "IFCOUNT", engine, PeerPort(12000));
    const auto show = [this](std::optional<int> n) {
        if (n && *n > 0)
            model_.prompts().showMessage(
                MessageKind::Information,
                QString::number(*n) +
                    QStringLiteral(" FHZ2000-Schnittstellen sind an der externen Zentrale angemeldet"));
        else
            model_.prompts().showMessage(
                MessageKind::Warning,
                QStringLiteral("Keine FHZ2000 ist momentan an der externen Zentrale angemeldet"));
    };
    if (!command) {
        show(std::nullopt);
        return;
    }
    callAside(TestFHZ2000ConnectiBt, command, show);
}

void THdwInterfacesF::FHZTypeChange() {
    const int type = static_cast<int>(FHZInterfaceTypeRG.indexOf(qobject_cast<QRadioButton*>(sender())));
    int checked = type;
    for (int i = 0; i < FHZInterfaceTypeRG.size(); ++i)
        if (FHZInterfaceTypeRG[i]->isChecked()) checked = i;
    static const char* const kinds[] = {"Seriennummer", "COM-Port (z.B. COM9)", "IP-Adresse"};
    AddrKindLb->setText(QString::fromUtf8(kinds[qBound(0, checked, 2)]));
    FHZ1xxxPn->setVisible(checked > 0);
}

void THdwInterfacesF::AddrEdExit() {
    QString text = AddrEd->text().toUpper();
    if (FHZInterfaceTypeRG[1]->isChecked()) {
        if (text.size() > 3 && text.startsWith(QLatin1String("TTY"))) text = text.mid(3, 8);
        if (!text.startsWith(QLatin1String("COM"))) text.prepend(QLatin1String("COM"));
    }
    AddrEd->setText(text);
}

void THdwInterfacesF::NewFHZBtClick() {
    if (model_.FHZInterfList.count() >= 3) {
        NewFHZBt->setEnabled(false);
        return;
    }
    NewFHZMode = true;
    InputFHZPn->show();
    NameFHZIFEd->clear();
    AddrEd->clear();
    FHZInterfaceTypeRG[0]->setChecked(true);
    FHZTypeChange();
    bool has1xxx = false;
    for (int i = 0; i < model_.FHZInterfList.count(); ++i)
        has1xxx = has1xxx || model_.FHZInterfList.object(i)->IType == ITypeFHZ1000;
    FHZInterfaceTypeRG[1]->setEnabled(!has1xxx);
    NameFHZIFEd->setFocus();
}

// The FHZ1xxx program (started first when none is there) answers "[address,code]";
// the code goes into the editor when it comes.
void THdwInterfacesF::askFhtCode(const QString& address) {
    const QPointer<THdwInterfacesF> self(this);
    programs_.whenFhz1xxxReady([self, address, engine = toCp1252(model_.EinstData.IPDravx)] {
        if (!self) return;
        if (self->InputFHZPn->isHidden()) return;
        auto buffer = std::make_shared<std::vector<char>>(SKERVIL_VALUE_BUFFER_SIZE, '\0');
        const LibraryCall get =
            GetValueCall(self->peers_, buffer, toCp1252(address), "FHTCODE", engine, PeerPort(12001));
        if (!get) return;
        self->callAside(
            self->EditFHZBt, get,
            [self, buffer](std::optional<int> result) {
                if (!result || *result < 0 || self->InputFHZPn->isHidden()) return;
                buffer->back() = '\0';
                const QString reply = fromCp1252(buffer->data());
                if (reply.size() <= 2) return;
                self->FHTCodeSE->setValue(
                    ParseIntText(reply.mid(1, reply.size() - 2).section(u',', 1, 1)).value_or(0));
                self->MemFHTCode = self->FHTCodeSE->value();
            });
    });
}

void THdwInterfacesF::EditFHZBtClick() {
    const int row = FHZInterfLB->currentRow();
    if (row < 0 || row >= model_.FHZInterfList.count()) {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    const THdwInterface& entry = *model_.FHZInterfList.object(row);
    NameFHZIFEd->setText(model_.FHZInterfList.text(row));
    const int type = qBound(0, entry.IType - 2000, 2);
    FHZInterfaceTypeRG[type]->setChecked(true);
    FHZTypeChange();
    AddrEd->setText(entry.HdwAddr);
    NewFHZMode = false;
    InputFHZPn->show();
    bool other1xxx = false;
    for (int i = 0; i < model_.FHZInterfList.count(); ++i)
        other1xxx = other1xxx || (i != row && model_.FHZInterfList.object(i)->IType == ITypeFHZ1000);
    FHZInterfaceTypeRG[1]->setEnabled(!other1xxx);
    NameFHZIFEd->setFocus();
    OKBt->setEnabled(false);
    FHTCodeSE->setValue(0);
    MemFHTCode = 0;
    if (entry.IType != ITypeFHZ2000) askFhtCode(entry.HdwAddr);
}

void THdwInterfacesF::InputFHZCancelBtClick() {
    InputFHZPn->hide();
    OKBt->setEnabled(true);
}

void THdwInterfacesF::InputFHZOKBtClick() {
    const TEinstData& e = model_.EinstData;
    AddrEdExit();
    const QString address = AddrEd->text().trimmed();
    programs_.takeComPort();
    const QString name = NameFHZIFEd->text().trimmed();
    int radio = 0;
    for (int i = 0; i < FHZInterfaceTypeRG.size(); ++i)
        if (FHZInterfaceTypeRG[i]->isChecked()) radio = i;
    if (!name.isEmpty()) {
        model_.ProjectChanged = true;
        if (NewFHZMode) {
            if (model_.FHZInterfList.indexOf(name) < 0) {
                auto* entry = new THdwInterface;
                entry->Name = name;
                entry->IType = 2000 + radio;
                entry->HdwAddr = address;
                entry->IPPort = radio == 0 ? 12000 : 12001;
                entry->SysID = 2000;
                model_.FHZInterfList.add(name, entry);
            }
        } else if (const int row = FHZInterfLB->currentRow();
                   row >= 0 && row < model_.FHZInterfList.count()) {
            THdwInterface* entry = model_.FHZInterfList.object(row);
            entry->Name = name;
            model_.FHZInterfList.setText(row, name);
            entry->IType = 2000 + radio;
            entry->HdwAddr = address;
            entry->IPPort = radio == 0 ? 12000 : 12001;
            if (radio == 2) entry->IPAdr = address;
            const LibraryCall set =
                radio > 0 && FHTCodeSE->value() != MemFHTCode
                    ? SetValueCall(peers_, toCp1252(address), "FHTCODE", std::to_string(FHTCodeSE->value()), 2,
                                   toCp1252(e.IPCentr), PeerPort(12001))
                    : LibraryCall();
            if (set) {
                callAside(
                    nullptr, set,
                    [this](std::optional<int> result) {
                        if (!result || *result < 0)
                            model_.prompts().showMessage(MessageKind::Error,
                                                         QStringLiteral("Fehler beim Setzen des FHT-Codes"));
                    });
            }
        }
        NameFHZIFEd->clear();
        AddrEd->clear();
    }
    InputFHZPn->hide();
    OKBt->setEnabled(true);
    NewFHZMode = false;
    // An FHZ2000 entry stands first.
    StringList<THdwInterface, true>& list = model_.FHZInterfList;
    if (list.count() > 1 && list.object(0)->IType != ITypeFHZ2000) {
        for (int i = 1; i < list.count(); ++i) {
            if (list.object(i)->IType != ITypeFHZ2000) continue;
            const QString firstName = list.text(0);
            THdwInterface* first = list.takeAt(0);
            const QString otherName = list.text(i - 1);
            THdwInterface* other = list.takeAt(i - 1);
            list.insert(0, otherName, other);
            list.insert(i, firstName, first);
            break;
        }
    }
    fillFHZInterfLB();
    CountFHZInterfaces(model_);
    // The COM port of the list as it is now reaches Ambrel1.
    programs_.takeComPort();
    programs_.startForProject();
}

void THdwInterfacesF::DeleteFHZBtClick() {
    const int row = FHZInterfLB->currentRow();
    if (row < 0 || row >= model_.FHZInterfList.count()) {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    model_.FHZInterfList.removeAt(row);
    fillFHZInterfLB();
    FHZInterfLB->setCurrentRow(qMin(row, FHZInterfLB->count() - 1));
    if (model_.FHZInterfList.count() < 3) NewFHZBt->setEnabled(true);
}

void THdwInterfacesF::ReassignFHZInterfaces() {
    StringList<THdwInterface, true>& list = model_.FHZInterfList;
    if (list.isEmpty()) return;
    const THdwInterface& firstEntry = *list.object(0);
    const QString firstName = list.text(0);
    QString lastReported;
    bool replaced = false;
    for (int m = 0; m < model_.ModulList.count(); ++m) {
        TPSModul* module = model_.ModulList.object(m);
        if (!module || module->SysID != 2000) continue;
        for (const PDevice& cell : module->DeviceList) {
            TDevice* device = cell.get();
            if (!device || (device->HdwTyp != 1 && device->HdwTyp != 3)) continue;
            if (device->HdwInterf.isEmpty() && !device->AdrS.isEmpty() && list.count() < 2)
                device->HdwInterf = firstName;
            const int e = list.indexOf(device->HdwInterf);
            if (e < 0) {
                if (device->HdwInterf != lastReported) {
                    lastReported = device->HdwInterf;
                    model_.prompts().showMessage(
                        MessageKind::Information,
                        QStringLiteral(
                            "Das Interface %1 in Objekt %2 wurde nicht gefunden, es wird in allen Objekten "
                            "in denen es verwendet wird durch das Interface %3 ersetzt.")
                            .arg(device->HdwInterf, device->DevNam, firstName));
                }
                const int colon = static_cast<int>(device->AdrS.indexOf(u':'));
                device->AdrS =
                    firstEntry.HdwAddr + u':' + (colon < 0 ? device->AdrS : device->AdrS.mid(colon + 1));
                device->HdwInterf = firstName;
                replaced = true;
            } else if (!device->AdrS.isEmpty()) {
                const QString addr = list.object(e)->HdwAddr;
                const int colon = static_cast<int>(device->AdrS.indexOf(u':'));
                if (colon < 0)
                    device->AdrS = addr + u':' + device->AdrS;
                else if (device->AdrS.left(colon) != addr)
                    device->AdrS = addr + device->AdrS.mid(colon);
            }
        }
    }
    if (replaced)
        model_.prompts().showMessage(
            MessageKind::Information,
            list.count() > 1
                ? QStringLiteral("Durch Änderungen an den FHZ-Schnittstellen wurde einem oder mehreren "
                                 "FS20-Modulen eine andere FHZ-Schnittstelle zugeordnet.")
                : QStringLiteral(
                      "FHZ-Schnittstelleninformationen wurde in einigen Modulen automatisch angepasst."));
}

void THdwInterfacesF::StartBidCosBtClick() {
    if (programs_.bidCos().start())
        ShowBidCosServiceState();
    else
        model_.prompts().showMessage(MessageKind::Warning,
                                     QStringLiteral("Fehler beim Starten des Bidcos-Services"));
}

// The panel follows the program's end (the service's stateChanged).
void THdwInterfacesF::StopBidCosBtClick() {
    if (programs_.bidCos().stop())
        ShowBidCosServiceState();
    else
        model_.prompts().showMessage(MessageKind::Warning,
                                     QStringLiteral("Fehler beim Beenden des Bidcos-Services"));
}

} // namespace quintor
