#include "client/dialogs/ConnectF.h"

#include "client/dialogs/DialogMessages.h"
#include "client/model/ClientTextHelpers.h"
#include "common/qt/QtNumbers.h"
#include "controls/OkCancel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace lumara {

namespace {

const QString kLocalhost = QStringLiteral("localhost");

// A port as typed: a decimal integer, else nullopt.
std::optional<int> PortValue(const QString& text) {
    return ParseIntText(text);
}

} // namespace

QStringList LocalIPv4Addresses() {
    QStringList addresses, loopback;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        (address.isLoopback() ? loopback : addresses) << address.toString();
    }
    return addresses.isEmpty() ? loopback : addresses;
}

TConnectF::TConnectF(QWidget* parent, const TConfig& config, const QStringList& hostAddresses)
    : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("ConnectF"));
    setWindowTitle(QStringLiteral("Verbindungseinstellungen"));
    auto* form = new QFormLayout;
    IPAdrCentEd = new QLineEdit(this);
    IPAdrCentEd->setObjectName(QStringLiteral("IPAdrCentEd"));
    IPAdrCentEd->installEventFilter(this);
    form->addRow(QStringLiteral("IP-Adresse Zentrale"), IPAdrCentEd);
    PortCentLb = new QLabel(QStringLiteral("Port der Zentrale"), this);
    PortCentLb->installEventFilter(this);
    IPPortCentEd = new QLineEdit(this);
    IPPortCentEd->setObjectName(QStringLiteral("IPPortCentEd"));
    IPPortCentEd->setEnabled(false);
    form->addRow(PortCentLb, IPPortCentEd);
    ConnectStartCB = new QCheckBox(QStringLiteral("Verbinden bei Programmstart"), this);
    ConnectStartCB->setObjectName(QStringLiteral("ConnectStartCB"));
    form->addRow(ConnectStartCB);
    HostIPs = new QListWidget(this);
    HostIPs->setObjectName(QStringLiteral("HostIPs"));
    form->addRow(QStringLiteral("Eigene IP-Adresse"), HostIPs);
    IPPortOwnLb = new QLabel(QStringLiteral("Eigener Port"), this);
    IPPortOwnLb->installEventFilter(this);
    IPPortOwnEd = new QLineEdit(this);
    IPPortOwnEd->setObjectName(QStringLiteral("IPPortOwnEd"));
    IPPortOwnEd->setEnabled(false);
    form->addRow(IPPortOwnLb, IPPortOwnEd);
    auto* newRow = new QHBoxLayout;
    NewIPAdrEd = new QLineEdit(this);
    NewIPAdrEd->setObjectName(QStringLiteral("NewIPAdrEd"));
    NewIPAdrBt = new QPushButton(QStringLiteral("Neue IP-Adresse"), this);
    NewIPAdrBt->setAutoDefault(false);
    newRow->addWidget(NewIPAdrEd);
    newRow->addWidget(NewIPAdrBt);
    form->addRow(newRow);
    const OkCancelBox buttons = BuildStandardOkCancelBox(this, [this] { OKBtClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    connect(NewIPAdrBt, &QPushButton::clicked, this, &TConnectF::NewIPAdrBtClick);

    // FormShow
    TConfig& c = config_;
    IPAdrCentEd->setText(c.IPAdrCent);
    if (c.IPPortOwn == 0) c.IPPortOwn = 3100;
    if (c.IPAdrCent == kLocalhost)
        c.IPAdrOwn = kLocalhost;
    else if (c.IPAdrOwn == kLocalhost)
        c.IPAdrOwn.clear();
    IPPortCentEd->setText(QString::number(c.IPPortCent));
    IPPortOwnEd->setText(QString::number(c.IPPortOwn));
    ConnectStartCB->setChecked(c.AutoConnect);
    for (const QString& address : hostAddresses) {
        auto* item = new QListWidgetItem(address, HostIPs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    const QString own = c.IPAdrOwn.trimmed();
    if (!own.isEmpty()) {
        bool ticked = false;
        for (int i = 0; i < HostIPs->count(); ++i)
            if (HostIPs->item(i)->text() == own) {
                HostIPs->item(i)->setCheckState(Qt::Checked);
                ticked = true;
            }
        if (!ticked) {
            auto* item = new QListWidgetItem(own, HostIPs);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
    if (HostIPs->count() == 1) HostIPs->item(0)->setCheckState(Qt::Checked);
}

bool TConnectF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == IPAdrCentEd && event->type() == QEvent::FocusOut) IPAdrCentEdExit();
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == PortCentLb) PortCentLbDblClick();
        if (watched == IPPortOwnLb) IPPortOwnLbDblClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TConnectF::IPAdrCentEdExit() {
    IPAdrCentEd->setText(NormalizeIPText(IPAdrCentEd->text()));
}

void TConnectF::PortCentLbDblClick() {
    IPPortCentEd->setEnabled(!IPPortCentEd->isEnabled());
}

void TConnectF::IPPortOwnLbDblClick() {
    IPPortOwnEd->setEnabled(!IPPortOwnEd->isEnabled());
}

void TConnectF::NewIPAdrBtClick() {
    if (NewIPAdrEd->text().trimmed().isEmpty()) {
        QApplication::beep();
        return;
    }
    auto* item = new QListWidgetItem(NewIPAdrEd->text().trimmed(), HostIPs);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    NewIPAdrEd->clear();
}

void TConnectF::OKBtClick() {
    IPAdrCentEdExit();
    QString central = IPAdrCentEd->text().trimmed();
    const int colon = static_cast<int>(central.indexOf(u':'));
    if (colon >= 0) {
        IPPortCentEd->setText(central.mid(colon + 1, 255));
        central = central.left(colon);
        IPAdrCentEd->setText(central);
    }
    const std::optional<int> centralPort = PortValue(IPPortCentEd->text());
    const std::optional<int> ownPort = PortValue(IPPortOwnEd->text());
    QLineEdit* faulty = !centralPort ? IPPortCentEd : (!ownPort ? IPPortOwnEd : nullptr);
    if (faulty) {
        DialogError(this, QStringLiteral("Ungültige Portangabe"));
        faulty->setEnabled(true);
        faulty->setFocus();
        return; // nothing applied, the dialog stays
    }
    config_.IPAdrCent = central;
    for (int i = 0; i < HostIPs->count(); ++i)
        if (HostIPs->item(i)->checkState() == Qt::Checked) config_.IPAdrOwn = HostIPs->item(i)->text();
    config_.IPPortCent = *centralPort;
    config_.IPPortOwn = *ownPort;
    config_.AutoConnect = ConnectStartCB->isChecked();
    accept();
}

} // namespace lumara
