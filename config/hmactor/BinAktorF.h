// "Aktoren HomeMatic": one HomeMatic actuator module, or a range of its
// channels for a composite editor. Per channel the bound object's name,
// description and note, the channel's room, gateway and address, the object's
// switching table and, for a room's climate channel, the heating and cooling
// actuators with their switching profiles. Leaving a channel stores it; OK
// stores the shown one and marks the project changed.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <cstdint>

class TEActPanel;
class TExtInpEdt;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace quintor {

class TSwitchTable;

class TBinAktorF : public QDialog, private EditedModule {
    Q_OBJECT
public:
    explicit TBinAktorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinAktorF() override;

    // The module and its channel range. Mode 1: module and object names
    // read-only. modId selects the module's own behaviour (6312 no switching
    // table on its second channel, 6320 a fixed address).
    void Init(const DeviceEditorRequest& request);

public slots:
    // A shape of a picture panel was released: panel 1 shows
    // the channel of the shape (long presses report the id raised by 1000).
    void ShapeButton(int panelId, int shapeId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TBinAktorFTestAccess;

    // The status bar's text.
    QString statusText() const;
    // The module's picture panel; its shapes report as ShapeButton.
    TEActPanel* picturePanel() const { return ActPanel; }

    void AktChannelSEChange();
    void ShowChannel();
    void StoreChannel();
    bool CheckObjName();
    void ObjNamEdtExit();
    void ModNamEdtExit();
    void ChangeAddrBtClick();
    void ManageProfsBtClick();
    void OKBtnClick();
    // Cancel and Escape: the module keeps the name it had when the editor opened.
    void reject() override;
    void InterfCBEnter();
    void AdressEdEnter();
    void applyRights();

    DevEditServices& services_;
    ProjectModel& model_;

    QLabel* BezLb;
    QLabel* ModTypLb;
    TEActPanel* ActPanel;
    QLabel* ModNamLb;
    QLineEdit* ModNamEdt;
    QLabel* ChannelBezLb;
    QSpinBox* AktChannelSE;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QLabel* InterfLb;
    QComboBox* InterfCB;
    QLineEdit* AdressEd;
    QPushButton* ChangeAddrBt;
    QPlainTextEdit* Memo1;
    TSwitchTable* SteGrid;
    QWidget* BinActorPn;
    QComboBox* HeatActorCB;
    QSpinBox* HeatProfSE;
    QComboBox* CoolActorCB;
    QSpinBox* CoolProfSE;
    QPushButton* ManageProfsBt;
    QPushButton* MakroBtn;
    QPushButton* VisuBt;
    QPushButton* HelpBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* StatusBar;

    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int OldChannel = -1;
    int ActChannelFrom = 0;
    int ActChannelTo = -1;
    int ActChannelCnt = 0;
    bool Channelchanging = false;
    TPSObj* AktObj = nullptr;
    QString MrkModNam;
    QString MrkObjNam;
};

} // namespace quintor
