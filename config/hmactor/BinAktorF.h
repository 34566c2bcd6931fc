// "Aktoren HomeMatic": one HomeMatic actuator module, or a range of its
// channels for a composite editor. Per channel the bound object's name,
// description and note, the channel's room, gateway and address, the object's
// switching table and, for a room's climate channel, the heating and cooling
// actuators with their switching profiles. Leaving a channel stores it; OK
// stores the shown one and marks the project changed.
#pragma once

#include "config/devedit/ActorEditor.h"

#include <cstdint>

class TEActPanel;
class QComboBox;
class QSpinBox;

namespace quintor {

class TBinAktorF : public TActorEditor {
    Q_OBJECT
public:
    explicit TBinAktorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinAktorF() override;

    // The module and its channel range. Mode 1: module and object names
    // read-only. modId selects the module's own behaviour (6312 no switching
    // table on its second channel, 6320 a fixed address).
    void Init(const DeviceEditorRequest& request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // A shape of a picture panel was released: panel 1 shows
    // the channel of the shape (long presses report the id raised by 1000).
    void ShapeButton(int panelId, int shapeId);

private:
    void ShowChannel() override;
    void StoreChannel() override;
    void ObjNamEdtExit();
    void ChangeAddrBtClick();
    void ManageProfsBtClick();
    void OKBtnClick();
    // Cancel and Escape: the module keeps the name it had when the editor opened.
    void reject() override;
    void InterfCBEnter();
    void AdressEdEnter();

    TEActPanel* ActPanel;
    QLabel* InterfLb;
    QComboBox* InterfCB;
    QLineEdit* AdressEd;
    QPushButton* ChangeAddrBt;
    QWidget* BinActorPn;
    QComboBox* HeatActorCB;
    QSpinBox* HeatProfSE;
    QComboBox* CoolActorCB;
    QSpinBox* CoolProfSE;
    QPushButton* ManageProfsBt;
    QPushButton* CancelBtn;
};

} // namespace quintor
