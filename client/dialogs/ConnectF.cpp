/*
 * Edits a copy of the connection settings and changes that copy only when OK finds both ports
 * readable. The constructor fills the fields and records in shown_ what they read; OKBtClick()
 * compares with that record, so an untouched field keeps its stored value even where the display
 * differs from it. One event filter normalises the central address when its field loses focus and
 * lets a double-click on a port's label unlock or lock that port. The caller reads config() after
 * the dialog was accepted.
 */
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

// A port as typed: a decimal integer, else nullopt.
std::optional<int> PortValue(const QString& text) {
    return ParseIntText(text);
}

} // namespace

// Loopback addresses are collected apart and returned only if no other IPv4 address was found. The
// result is empty when the machine reports no IPv4 address at all.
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
    SessionLb = new QLabel(this);
    SessionLb->setObjectName(QStringLiteral("SessionLb"));
    // A QLabel guesses the format by default; the address is to appear literally, even if it
    // contains markup.
    SessionLb->setTextFormat(Qt::PlainText);
    SessionLb->setWordWrap(true);
    SessionLb->hide();
    form->addRow(QString(), SessionLb);
    // Made as a widget of its own, not as a row text, so that the event filter can be installed on
    // it.
    PortCentLb = new QLabel(QStringLiteral("Port der Zentrale"), this);
    PortCentLb->installEventFilter(this);
    IPPortCentEd = new QLineEdit(this);
    IPPortCentEd->setObjectName(QStringLiteral("IPPortCentEd"));
    // Port fields start locked; a double-click on the label or a refused OK unlocks them.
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
    // Enter in a field must not add an address to the list.
    NewIPAdrBt->setAutoDefault(false);
    newRow->addWidget(NewIPAdrEd);
    newRow->addWidget(NewIPAdrBt);
    form->addRow(newRow);
    const OkCancelBox buttons = BuildStandardOkCancelBox(this, [this] { OKBtClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    connect(NewIPAdrBt, &QPushButton::clicked, this, &TConnectF::NewIPAdrBtClick);

    // FormShow: the stored settings as they are. Nothing is ticked that was not
    // chosen: an own address set makes the callback server listen there only.
    const TConfig& c = config_;
    IPAdrCentEd->setText(c.IPAdrCent);
    IPPortCentEd->setText(QString::number(c.IPPortCent));
    // A stored 0 is displayed as 3100. shown_ records "3100", so OK without a change leaves the 0
    // stored.
    IPPortOwnEd->setText(QString::number(c.IPPortOwn == 0 ? 3100 : c.IPPortOwn));
    ConnectStartCB->setChecked(c.AutoConnect);
    const QString own = c.IPAdrOwn.trimmed();
    bool ticked = false;
    for (const QString& address : hostAddresses) {
        auto* item = new QListWidgetItem(address, HostIPs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state, even Unchecked, is what gives a list item its check box.
        item->setCheckState(!own.isEmpty() && address == own ? Qt::Checked : Qt::Unchecked);
        ticked = ticked || item->checkState() == Qt::Checked;
    }
    // A stored own address this machine does not have at present gets a ticked row of its own.
    // Without it the user would neither see the address nor be able to untick it.
    if (!own.isEmpty() && !ticked) {
        auto* item = new QListWidgetItem(own, HostIPs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Must come after all fields and ticks are set: OKBtClick() takes any difference from this
    // record as a change by the user.
    shown_ = {IPAdrCentEd->text(), IPPortCentEd->text(), IPPortOwnEd->text(), tickedAddress()};
}

// Only the label changes. The address enters neither config_ nor an input field, so OK cannot
// store it; an empty one hides the label.
void TConnectF::showSessionAddress(const QString& address) {
    SessionLb->setText(QStringLiteral("In dieser Sitzung: %1 (nicht gespeichert)").arg(address));
    SessionLb->setVisible(!address.isEmpty());
}

// The check boxes do not exclude each other. With the second and fourth rows ticked, the fourth
// counts.
QString TConnectF::tickedAddress() const {
    QString last;
    for (int i = 0; i < HostIPs->count(); ++i)
        if (HostIPs->item(i)->checkState() == Qt::Checked) last = HostIPs->item(i)->text();
    return last;
}

// Events are only observed: each one still goes on to the base class and then to its widget.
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

// The address is added unticked and takes effect only if the user ticks it before OK. Blank input
// just beeps.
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
    // A field left as shown keeps its stored value (its text may read otherwise:
    // an own port of 0 shows the default).
    // (an address left as shown keeps a ":port" it was given at the start)
    const bool centralTouched = NormalizeIPText(IPAdrCentEd->text()) != NormalizeIPText(shown_.central);
    QString central = shown_.central;
    if (centralTouched) {
        // Repeated here so that the result does not depend on the field having lost focus first.
        IPAdrCentEdExit();
        central = IPAdrCentEd->text().trimmed();
        // An address typed with a port is split at the first colon: "host:4000" leaves "host" in
        // the address field and puts 4000 in the port field, replacing what stood there. The port
        // is then checked like a typed one.
        const int colon = static_cast<int>(central.indexOf(u':'));
        if (colon >= 0) {
            IPPortCentEd->setText(central.mid(colon + 1, 255));
            central = central.left(colon);
            IPAdrCentEd->setText(central);
        }
    }
    const std::optional<int> centralPort = PortValue(IPPortCentEd->text());
    const std::optional<int> ownPort = PortValue(IPPortOwnEd->text());
    // Both ports must be readable, even untouched ones. If both are faulty, the central port is
    // reported first.
    QLineEdit* faulty = !centralPort ? IPPortCentEd : (!ownPort ? IPPortOwnEd : nullptr);
    if (faulty) {
        DialogError(this, QStringLiteral("Ungültige Portangabe"));
        // A disabled widget cannot take the focus, and the port fields start disabled.
        faulty->setEnabled(true);
        faulty->setFocus();
        return; // nothing applied, the dialog stays
    }
    // From here on nothing can be refused, so the settings are never applied in part.
    if (centralTouched) config_.IPAdrCent = central;
    // the last ticked address; none ticked: no own address (every address listens)
    if (const QString own = tickedAddress(); own != shown_.own) config_.IPAdrOwn = own;
    // Both optionals hold a value here, since a missing one has already led to the return above.
    if (IPPortCentEd->text() != shown_.centralPort) config_.IPPortCent = *centralPort;
    if (IPPortOwnEd->text() != shown_.ownPort) config_.IPPortOwn = *ownPort;
    config_.AutoConnect = ConnectStartCB->isChecked();
    accept();
}

} // namespace lumara
