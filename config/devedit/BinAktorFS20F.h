// The actuator editor "Aktoren": one module of FS20 or FHT actuators (or EnOcean
// actuators of the same editor numbers). Per channel: the object's name,
// description, location and note, the radio address in the device notation, the
// FHZ interface or EnOcean gateway, the switching table, the running times of a
// roller shutter and the button that programs (or receives) the address. The
// addresses lose their interface prefix while the editor is open; OK puts the
// chosen interface's prefix in front, closing without OK restores the old one.
#pragma once

#include "config/devedit/ActorEditor.h"

#include <memory>

class TELVSpezInp;
class QComboBox;
class QSpinBox;

namespace quintor {

class TBinAktorFS20F : public TActorEditor {
    Q_OBJECT
public:
    TBinAktorFS20F(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinAktorFS20F() override;

    void Init(const DeviceEditorRequest& request);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private slots:
    // Sends the address, or (EnOcean) receives it from the actuator.
    void SendAddrBtClick();
    void OKBtnClick();

private:
    TELVSpezInp* AdressEd;
    QComboBox* InterfCB;
    QPushButton* SendAddrBt;
    QWidget* RolloPnl;
    QSpinBox* GesLaufSE;
    QComboBox* RolloZustCB;
    QSpinBox* ZustLaufSE;

    void ShowChannel() override;
    void StoreChannel() override;
    void buildValueList();
    void storeRolloTime();
    void RolloZustCBChange();
    bool isFS20Module() const;
    bool isFHTModule() const;
    bool isEnOceanModule() const;
    void receiveAddress();
    // The address send's answer (result of the library's SetValue; sent false when
    // nothing went out; kLibraryCallFailed: no answer in time, the address may still
    // arrive; kLibraryCallNotReached: no connection, nothing sent), then the send
    // pause before the button is back.
    // via: whom the send went through, for the failure message.
    void sentAddress(bool sent, int result, const QString& via);

    std::unique_ptr<AddressLearning> learning_;
    // An address send runs (its late answer is dropped when the editor goes).
    bool sending_ = false;
    bool IsFS20 = false;
    bool IsEnOcean = false;
    bool WTMode = false;
    int AktRolloIdx = 2;
    bool shownBefore_ = false;
    bool okPressed_ = false;
    // The addresses as they were before Init took the interface prefixes off.
    QList<QPair<PDevice, QString>> originalAddresses_;
    QStringList originalInterfaces_; // the gateway of each of originalAddresses_ at the start
    bool edited_ = false; // the user typed an address or picked a gateway
    // Some channel had a gateway when the editor opened.
    bool boundBefore() const;
    QString shownAddress_; // the address field as ShowChannel filled it: unchanged, nothing is written
};

} // namespace quintor
