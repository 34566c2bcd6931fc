// The actuator editor "Aktoren": one module of FS20 or FHT actuators (or EnOcean
// actuators of the same editor numbers). Per channel: the object's name,
// description, location and note, the radio address in the device notation, the
// FHZ interface or EnOcean gateway, the switching table, the running times of a
// roller shutter and the button that programs (or receives) the address. The
// addresses lose their interface prefix while the editor is open; OK puts the
// chosen interface's prefix in front, closing without OK restores the old one.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <memory>

class TPeerCall;
class TELVSpezInp;
class TExtInpEdt;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace quintor {

class AddressLearning;
class TSwitchTable;

class TBinAktorFS20F : public QDialog, private EditedModule {
    Q_OBJECT
public:
    TBinAktorFS20F(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinAktorFS20F() override;

    void Init(const DeviceEditorRequest& request);
    // The commands of the buttons and fields.
    void ChannelChange();
    void SendAddrBtClick();
    void OKBtnClick();
    bool CheckObjName();
    void ObjNamEdtExit();
    void ModNamEdtExit();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    friend struct TBinAktorFS20FTestAccess;

    QString statusText() const;
    AddressLearning& learning() { return *learning_; }

    QLabel* BezLb;
    QLabel* ModTypLb;
    QLabel* KanalLb;
    QLabel* Image1;
    QLineEdit* ModNamEdt;
    QSpinBox* AktChannelSE;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    TELVSpezInp* AdressEd;
    QComboBox* InterfCB;
    QPushButton* SendAddrBt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1;
    QPushButton* VisuBt;
    QPushButton* MakroBtn;
    QWidget* RolloPnl;
    QSpinBox* GesLaufSE;
    QComboBox* RolloZustCB;
    QSpinBox* ZustLaufSE;
    TSwitchTable* SteGrid;
    QPushButton* OKBtn;
    QPushButton* HelpBtn;

    void ShowChannel();
    void StoreChannel();
    void buildValueList();
    void storeRolloTime();
    void RolloZustCBChange();
    bool isFS20Module() const;
    bool isFHTModule() const;
    bool isEnOceanModule() const;
    void receiveAddress();
    // The address send's answer (result of the library's SetValue; sent false when
    // nothing went out), then the send pause before the button is back.
    void sentAddress(bool sent, int result);

    DevEditServices& services_;
    ProjectModel& model_;
    std::unique_ptr<AddressLearning> learning_;
    // The address send; given up when the editor goes.
    TPeerCall* sendCall_;
    QLabel* status_;
    QLabel* modNamLb_;
    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int ActChannelFrom = 0;
    int ActChannelTo = -1;
    int ActChannelCnt = 0;
    int OldChannel = -1;
    bool Channelchanging = false;
    TPSObj* AktObj = nullptr;
    QString MrkModNam;
    QString MrkObjNam;
    bool IsFS20 = false;
    bool IsEnOcean = false;
    bool WTMode = false;
    int AktRolloIdx = 2;
    bool shownBefore_ = false;
    bool okPressed_ = false;
    // The addresses as they were before Init took the interface prefixes off.
    QList<QPair<PDevice, QString>> originalAddresses_;
};

} // namespace quintor
