// "Verbindungseinstellungen": the engine's address and port, the client's own
// address and receive port, and whether to connect at program start. Works on a
// copy of the settings: the caller takes config() after OK, so a refused OK
// changes nothing. It shows the stored settings (no own address ticked when none
// is stored), and OK takes only the fields the user changed.
#pragma once

#include "client/model/ClientTypes.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumara {

// The machine's IPv4 addresses (loopback only when it has no other).
QStringList LocalIPv4Addresses();

class TConnectF : public QDialog {
    Q_OBJECT
public:
    TConnectF(QWidget* parent, const TConfig& config, const QStringList& hostAddresses = LocalIPv4Addresses());

    const TConfig& config() const { return config_; }
    // The address this session uses when it is not the stored one (a start's
    // argument, a followed engine): said beside the stored one, as the session's.
    void showSessionAddress(const QString& address);
    QLabel* sessionLabel() const { return SessionLb; }

    QLineEdit* centralAddressEdit() const { return IPAdrCentEd; }
    QLineEdit* centralPortEdit() const { return IPPortCentEd; }
    QLineEdit* ownPortEdit() const { return IPPortOwnEd; }
    QListWidget* hostList() const { return HostIPs; }
    QLineEdit* newAddressEdit() const { return NewIPAdrEd; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TConfig config_;
    // The fields' texts and the ticked own address as shown at the start.
    struct Shown {
        QString central, centralPort, ownPort, own;
    } shown_;
    QLineEdit* IPAdrCentEd = nullptr;
    QLabel* SessionLb = nullptr;
    QLabel* PortCentLb = nullptr;
    QLineEdit* IPPortCentEd = nullptr;
    QCheckBox* ConnectStartCB = nullptr;
    QListWidget* HostIPs = nullptr;
    QLabel* IPPortOwnLb = nullptr;
    QLineEdit* IPPortOwnEd = nullptr;
    QLineEdit* NewIPAdrEd = nullptr;
    QPushButton* NewIPAdrBt = nullptr;

    // The last ticked entry of HostIPs (empty: none).
    QString tickedAddress() const;
    void IPAdrCentEdExit();
    void PortCentLbDblClick();
    void IPPortOwnLbDblClick();
    void NewIPAdrBtClick();
    // Checks every field first; applies them only when all are right, else shows
    // "Ungültige Portangabe" with the cursor in the faulty field and stays open.
    void OKBtClick();
};

} // namespace lumara
