// The "Gateways" page: the gateway list and its editor, the Hue key panel.

#include "config/hardware/AddressValidator.h"
#include "config/hardware/HdwInterfacesF.h"
#include "controls/OkCancel.h"

#include "common/qt/QtCp1252.h"
#include "common/qt/QtNumbers.h"
#include "config/model/ProjectModel.h"
#include "config/model/SharedHelpers.h"
#include "config/peers/LibraryCalls.h"
#include "config/peers/PeerPorts.h"
#include "config/peers/PeerService.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {

struct GatewayType {
    const char* text;
    int iType;
    int sysId;
    const char* port; // put into the port field on a type change; nullptr: unchanged
};
constexpr GatewayType kOffered[] = {
    {"CCU", 10, 6000, "2110"},
    {"Philips Hue", 500, 5000, "500"},
    {"Osram Lightify", 600, 5100, "600"},
    {"EnOcean", 100, 14000, "14000"},
};
// Types of stored entries that the list does not offer.
constexpr GatewayType kStored[] = {
    {"Zentrale", 20, 6000, nullptr},   {"Zeph-Box", 20, 6000, nullptr},  {"RF-Module", 801, 0, nullptr},
    {"RS485-Module", 802, 0, nullptr}, {"HMIP-Module", 803, 0, nullptr}, {"XMLRPC", 900, 0, nullptr},
};

const QString kNewHint =
    QStringLiteral("Zum Anmelden den Knopf an der Hue Bridge drücken, dann den Knopf \"Anmelden\"");

} // namespace

void THdwInterfacesF::buildGatewayPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Externe Zentrale und weitere Schnittstellen (z.B. CCUs)"), page));
    layout->addWidget(new QLabel(
        QStringLiteral("Keine einzelnen LAN-Interfaces, diese werden in der Zentrale definiert."), page));
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    InterfLB = new QListWidget(page);
    InterfLB->setObjectName(QStringLiteral("InterfLB"));
    row->addWidget(InterfLB, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    auto button = [&](QPushButton*& b, const QString& text, const char* name) {
        b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(NewBt, QStringLiteral("&Neu"), "NewBt");
    button(EditBt, QStringLiteral("&Bearbeiten"), "EditBt");
    button(DeleteBt, QStringLiteral("&Löschen"), "DeleteBt");
    DeleteBt->setAutoDefault(false); // Return never deletes
    button(TestConnectBt, QStringLiteral("&Verbindung testen"), "TestConnectBt");
    button(btEnoConfig, QStringLiteral("EnOcean Anlernmodus"), "btEnoConfig");
    btEnoConfig->hide();
    buttons->addStretch();

    EditPn = new QGroupBox(page);
    EditPn->setObjectName(QStringLiteral("EditPn"));
    auto* edit = new QGridLayout(EditPn);
    InterfNameEd = new QLineEdit(EditPn);
    InterfNameEd->setObjectName(QStringLiteral("InterfNameEd"));
    InterfDescrEd = new QLineEdit(EditPn);
    InterfDescrEd->setObjectName(QStringLiteral("InterfDescrEd"));
    InterfIPAdrEd = new QLineEdit(EditPn);
    InterfIPAdrEd->setObjectName(QStringLiteral("InterfIPAdrEd"));
    InterfIPAdrEd->setValidator(new AddressValidator(true, InterfIPAdrEd));
    InterfTypCB = new QComboBox(EditPn);
    InterfTypCB->setObjectName(QStringLiteral("InterfTypCB"));
    edit->addWidget(new QLabel(QStringLiteral("Name"), EditPn), 0, 0);
    edit->addWidget(InterfNameEd, 0, 1);
    edit->addWidget(new QLabel(QStringLiteral("Beschreibung"), EditPn), 1, 0);
    edit->addWidget(InterfDescrEd, 1, 1);
    edit->addWidget(new QLabel(QStringLiteral("IP-Adresse"), EditPn), 2, 0);
    edit->addWidget(InterfIPAdrEd, 2, 1);
    edit->addWidget(new QLabel(QStringLiteral("Typ"), EditPn), 3, 0);
    edit->addWidget(InterfTypCB, 3, 1);
    pnGatewayCCU = new QWidget(EditPn);
    pnGatewayCCU->installEventFilter(this);
    auto* ccu = new QHBoxLayout(pnGatewayCCU);
    ccu->addWidget(new QLabel(QStringLiteral("Port"), pnGatewayCCU));
    InterfPortEd = new QLineEdit(pnGatewayCCU);
    InterfPortEd->setObjectName(QStringLiteral("InterfPortEd"));
    ccu->addWidget(InterfPortEd);
    edit->addWidget(pnGatewayCCU, 4, 0, 1, 2);
    pnGatewayPH = new QWidget(EditPn);
    auto* hue = new QVBoxLayout(pnGatewayPH);
    lbHueHints = new QLabel(pnGatewayPH);
    lbHueHints->setObjectName(QStringLiteral("lbHueHints"));
    lbHueHints->setWordWrap(true);
    lbHueHints->installEventFilter(this);
    hue->addWidget(lbHueHints);
    PHGetUserkey = new QPushButton(QStringLiteral("Anmelden"), pnGatewayPH);
    PHGetUserkey->setObjectName(QStringLiteral("PHGetUserkey"));
    hue->addWidget(PHGetUserkey);
    pnAPI = new QWidget(pnGatewayPH);
    pnAPI->setObjectName(QStringLiteral("pnAPI"));
    auto* api = new QHBoxLayout(pnAPI);
    api->addWidget(new QLabel(QStringLiteral("Philips Hue Userkey"), pnAPI));
    edAPIKey = new QLineEdit(pnAPI);
    edAPIKey->setObjectName(QStringLiteral("edAPIKey"));
    edAPIKey->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    api->addWidget(edAPIKey);
    auto* apiOk = new QPushButton(QStringLiteral("OK"), pnAPI);
    apiOk->setObjectName(QStringLiteral("btOKAPI"));
    auto* apiCancel = new QPushButton(QStringLiteral("Abbruch"), pnAPI);
    apiCancel->setObjectName(QStringLiteral("btCancelAPI"));
    api->addWidget(apiOk);
    api->addWidget(apiCancel);
    pnAPI->hide();
    hue->addWidget(pnAPI);
    edit->addWidget(pnGatewayPH, 5, 0, 1, 2);
    const OkCancelRow editButtons = BuildOkCancelRow(EditPn, {.okFirst = true,
                                                              .okName = QStringLiteral("EditOkBt"),
                                                              .cancelName = QStringLiteral("EditCanceBt"),
                                                              .cancelText = QStringLiteral("&Abbruch")});
    edit->addLayout(editButtons.layout, 6, 0, 1, 2);
    EditPn->hide();
    layout->addWidget(EditPn);

    connect(NewBt, &QPushButton::clicked, this, &THdwInterfacesF::NewBtClick);
    connect(EditBt, &QPushButton::clicked, this, &THdwInterfacesF::EditBtClick);
    connect(InterfLB, &QListWidget::itemDoubleClicked, this, &THdwInterfacesF::EditBtClick);
    connect(InterfLB, &QListWidget::itemClicked, this, &THdwInterfacesF::InterfLBClick);
    connect(DeleteBt, &QPushButton::clicked, this, &THdwInterfacesF::DeleteBtClick);
    connect(TestConnectBt, &QPushButton::clicked, this, &THdwInterfacesF::TestConnectBtClick);
    connect(btEnoConfig, &QPushButton::clicked, this, &THdwInterfacesF::btEnoConfigClick);
    connect(editButtons.ok, &QPushButton::clicked, this, &THdwInterfacesF::EditOkBtClick);
    connect(editButtons.cancel, &QPushButton::clicked, this, &THdwInterfacesF::EditCancelBtClick);
    connect(InterfTypCB, &QComboBox::activated, this, &THdwInterfacesF::InterfTypCBChange);
    connect(InterfIPAdrEd, &QLineEdit::editingFinished, this,
            [this] { InterfIPAdrEd->setText(NormalizeIP(InterfIPAdrEd->text(), model_.prompts())); });
    connect(PHGetUserkey, &QPushButton::clicked, this, &THdwInterfacesF::PHGetUserkeyClick);
    connect(apiOk, &QPushButton::clicked, this, &THdwInterfacesF::btOKAPIClick);
    connect(apiCancel, &QPushButton::clicked, pnAPI, &QWidget::hide);
}

void THdwInterfacesF::fillInterfLB() {
    const int row = InterfLB->currentRow();
    InterfLB->clear();
    InterfLB->addItems(model_.HdwInterfList.texts());
    if (row >= 0 && row < InterfLB->count()) InterfLB->setCurrentRow(row);
}

THdwInterface* THdwInterfacesF::selectedGateway() const {
    const int row = InterfLB->currentRow();
    if (row < 0 || row >= model_.HdwInterfList.count() || !InterfLB->item(row)->isSelected()) return nullptr;
    return model_.HdwInterfList.object(row);
}

void THdwInterfacesF::InterfTypCBChange() {
    pnGatewayCCU->hide();
    pnGatewayPH->hide();
    const QString text = InterfTypCB->currentText();
    for (const GatewayType& t : kOffered) {
        if (text != QLatin1String(t.text)) continue;
        InterfPortEd->setText(QLatin1String(t.port));
        if (t.iType == 10) pnGatewayCCU->show();
        if (t.iType == 500) pnGatewayPH->show();
    }
}

void THdwInterfacesF::NewBtClick() {
    InterfNameEd->clear();
    InterfDescrEd->clear();
    InterfIPAdrEd->clear();
    pnGatewayCCU->hide();
    pnGatewayPH->hide();
    InterfTypCB->setCurrentIndex(0);
    EditMode = 1;
    NewEntryHueKey.clear();
    EditPn->show();
    lbHueHints->setText(kNewHint);
    InterfTypCBChange();
    InterfNameEd->setFocus();
    InterfLB->setEnabled(false);
}

void THdwInterfacesF::EditBtClick() {
    const THdwInterface* entry = selectedGateway();
    if (!entry) {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    InterfNameEd->setText(entry->Name.isEmpty() ? InterfLB->currentItem()->text() : entry->Name);
    InterfDescrEd->setText(entry->Descr);
    InterfIPAdrEd->setText(entry->IPAdr);
    InterfPortEd->setText(QString::number(entry->IPPort));
    int index = -1;
    for (const GatewayType& t : kOffered)
        if (t.iType == entry->IType) index = InterfTypCB->findText(QLatin1String(t.text));
    if (entry->IType == 20 && index < 0) index = InterfTypCB->findText(QStringLiteral("Zeph-Box"));
    if (entry->IType == 20 && index < 0) index = InterfTypCB->findText(QStringLiteral("Zentrale"));
    InterfTypCB->setCurrentIndex(index);
    InterfLB->setEnabled(false);
    EditMode = 2;
    EditPn->show();
    InterfNameEd->setFocus();
    InterfTypCBChange();
    lbHueHints->setText(
        entry->HdwAddr.size() > 6
            ? QStringLiteral("Es existiert schon eine eine Anmeldung an der Hue Bridge. Um die "
                             "Anmeldung zu erneuern den Knopf an der Hue Bridge und dann den Knopf "
                             "\"Anmelden\"drücken.")
            : kNewHint);
}

void THdwInterfacesF::EditOkBtClick() {
    InterfLB->setEnabled(true);
    const QString name = InterfNameEd->text().trimmed();
    if (name.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Ungültiger Name"));
        return;
    }
    // Modules name their gateway: two of one name would make the binding ambiguous.
    const int own = EditMode == 1 ? -1 : InterfLB->currentRow();
    for (int i = 0; i < model_.HdwInterfList.count(); ++i)
        if (i != own && model_.HdwInterfList.text(i).compare(name, Qt::CaseInsensitive) == 0) {
            model_.prompts().showMessage(
                MessageKind::Error,
                QStringLiteral("Es gibt schon ein Gateway mit dem Namen %1. Module verweisen über den Namen auf "
                               "ihr Gateway, daher braucht jedes Gateway einen eigenen Namen.")
                    .arg(name));
            return;
        }
    int iType = 20, sysId = 6000;
    const QString text = InterfTypCB->currentText();
    bool found = false;
    for (const GatewayType& t : kOffered)
        if (InterfTypCB->currentIndex() >= 0 && text == QLatin1String(t.text)) {
            iType = t.iType;
            sysId = t.sysId;
            found = true;
        }
    for (const GatewayType& t : kStored)
        if (!found && InterfTypCB->currentIndex() >= 0 && text == QLatin1String(t.text)) {
            iType = t.iType;
            sysId = t.sysId;
            found = true;
        }
    if (!found)
        model_.prompts().showMessage(
            MessageKind::Warning, QStringLiteral("Sie haben keinen Typ ausgewählt, die Kommunikation mit dem "
                                                 "Interface wird eventuell nicht funktionieren."));
    // A port beyond 65535 is refused rather than cut to 16 bits.
    const std::optional<std::uint16_t> port = ParsePortText(InterfPortEd->text());
    const bool portOk = port.has_value();
    if (EditMode == 1) {
        auto* entry = new THdwInterface;
        entry->IType = iType;
        entry->SysID = sysId;
        entry->Name = name;
        entry->Descr = InterfDescrEd->text();
        entry->IPAdr = InterfIPAdrEd->text().trimmed();
        entry->IPPort = port.value_or(2110);
        entry->HdwAddr = NewEntryHueKey; // the key of a registration made while it was being entered
        NewEntryHueKey.clear();
        model_.HdwInterfList.add(name, entry);
        fillInterfLB();
        EditPn->hide();
        return;
    }
    THdwInterface* entry = selectedGateway();
    if (!entry) {
        EditPn->hide();
        return;
    }
    entry->IType = iType;
    entry->SysID = sysId;
    const int row = InterfLB->currentRow();
    const QString oldName = model_.HdwInterfList.text(row);
    if (name != oldName) {
        for (int m = 0; m < model_.ModulList.count(); ++m) {
            TPSModul* module = model_.ModulList.object(m);
            if (!module || module->HdwInterf != oldName) continue;
            module->HdwInterf = name;
            for (int c = 0; c < module->CntDev && c < static_cast<int>(module->DeviceList.size()); ++c) {
                TDevice* device = module->DeviceList[static_cast<size_t>(c)].get();
                if (!device || device->AdrS.isEmpty()) continue;
                device->HdwInterf = name;
                device->AdrS = name + u':' + device->AdrS.section(u':', 1, 1);
            }
        }
    }
    entry->Name = name;
    model_.HdwInterfList.setText(row, name);
    InterfLB->item(row)->setText(name);
    entry->Descr = InterfDescrEd->text();
    entry->IPAdr = InterfIPAdrEd->text().trimmed();
    if (portOk) {
        entry->IPPort = *port;
        EditPn->hide();
    } else {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Ungültige Portangabe"));
        InterfPortEd->setFocus();
    }
}

void THdwInterfacesF::EditCancelBtClick() {
    InterfLB->setEnabled(true);
    EditPn->hide();
}

void THdwInterfacesF::DeleteBtClick() {
    const int row = InterfLB->currentRow();
    if (!selectedGateway()) {
        model_.prompts().showMessage(MessageKind::Error, QStringLiteral("Kein Eintrag ausgewählt"));
        return;
    }
    model_.HdwInterfList.removeAt(row);
    fillInterfLB();
}

void THdwInterfacesF::InterfLBClick() {
    const THdwInterface* entry = selectedGateway();
    btEnoConfig->setVisible(entry && entry->SysID == 14000);
}

void THdwInterfacesF::showApiPanel() {
    const THdwInterface* entry = selectedGateway();
    if (EditMode == 1) {
        edAPIKey->setText(NewEntryHueKey);
    } else {
        if (!entry) return;
        edAPIKey->setText(entry->HdwAddr);
    }
    pnAPI->show();
}

void THdwInterfacesF::btOKAPIClick() {
    if (EditMode == 1)
        NewEntryHueKey = edAPIKey->text();
    else if (THdwInterface* entry = selectedGateway())
        entry->HdwAddr = edAPIKey->text();
    pnAPI->hide();
}

void THdwInterfacesF::storeHueKey(const QString& key) {
    if (EditMode == 1) {
        NewEntryHueKey = key;
    } else if (THdwInterface* entry = selectedGateway()) {
        entry->HdwAddr = key;
    }
}

// Tells every EnOcean gateway where to send its telegrams; each gateway's answer
// (or its silence until the deadline) ends in a message naming it.
void THdwInterfacesF::btEnoConfigClick() {
    if (!peers_.startServer()) return;
    for (int i = 0; i < model_.HdwInterfList.count(); ++i) {
        const THdwInterface* gateway = model_.HdwInterfList.object(i);
        if (!gateway || gateway->SysID != 14000) continue;
        const QString who = QStringLiteral("%1 (%2)").arg(model_.HdwInterfList.text(i), gateway->IPAdr);
        const QString failed = QStringLiteral("Fehler beim Einschalten des Anlernmodus am EnOcean-Gateway ") + who;
        const std::string own = toCp1252(peers_.ownAddressFor(gateway->IPAdr));
        const std::string target = toCp1252(gateway->IPAdr + u':' + QString::number(PeerPort(gateway->IPPort)));
        const LibraryCall config = EnoGatewayConfigCall(peers_, target, own, 1);
        if (!config) {
            model_.prompts().showMessage(MessageKind::Error, failed);
            continue;
        }
        callAside(
            btEnoConfig, config,
            [this, who, failed](std::optional<int> result) {
                const bool done = result && *result == 0;
                model_.prompts().showMessage(
                    done ? MessageKind::Information : MessageKind::Error,
                    done ? QStringLiteral("Das EnOcean-Gateway ") + who + QStringLiteral(" ist im Anlernmodus.")
                         : failed);
            },
            false,
            QStringLiteral("Anlernmodus: warte auf Antwort vom EnOcean-Gateway %1 …").arg(who));
    }
}

} // namespace quintor
