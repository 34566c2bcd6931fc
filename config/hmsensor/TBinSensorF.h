// The key and binary sensor editor "Taster- und Binärsensoren" of a HomeMatic
// module: one row per key with its macro summary and its channel address, and
// for the channel shown its object's name, description, note, room and gateway.
// Addresses are typed (once the address fields are released) or learned from the
// key's own press; a key or the whole module is registered at the gateway so that
// its presses are reported. The caller runs Init on the module (and a channel
// range), shows it modally and frees it.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/hmkeys/KeySensorSetup.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <memory>

class TExtInpEdt;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quintor {

class AddressLearning;

class TBinSensorF : public QDialog, private EditedModule {
    Q_OBJECT
public:
    TBinSensorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinSensorF() override;

    // Mode 1: names read-only; modId: the module's ModID.
    void Init(const DeviceEditorRequest& request);

    // The table cursor to (column, row), as a click on the cell does.
    void SelectCell(int column, int row);

    bool EnsureConnection();
    void RecAdrBtClick();
    void RegisterButtonBtClick();
    void RegisterModulBtClick();
    void SelectMakroBtnClick();
    void DelMakroBtnClick();
    void ChangeAddrBtClick();
    void AdrInpExit();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TBinSensorFTestAccess;

    // The key table: rows including the header row, cells (row 1 the first key).
    int rowCount() const;
    int columnCount() const;
    QString cell(int column, int row) const;
    QString headerText(int column) const;
    QString statusText() const;
    AddressLearning& learning() { return *learning_; }
    // The DeviceList index of the channel shown.
    int shownChannel() const { return AktDevIdx; }

    QLabel* BezLb;
    QLabel* ModTypLb;
    QLabel* ModulPictPnl;
    QLineEdit* ModNamEdt;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1;
    QComboBox* InterfCB;
    QTableWidget* SteGrid;
    QLineEdit* AdrInp;
    QCheckBox* AdressEditCB;
    QPushButton* WorkMakro;
    QPushButton* SelectMakroBtn;
    QPushButton* DelMakroBtn;
    QPushButton* RecAdrBt;
    QPushButton* RegisterButtonBt;
    QPushButton* RegisterModulBt;
    QPushButton* ChangeAddrBt;
    QPushButton* VisuBt;
    QPushButton* HelpBtn;
    QPushButton* OKBtn;

    void FormShow();
    void ShowChannel();
    void StoreChannel();
    bool SwitchChannel();
    void SetKeyLayout();
    void FillAddressColumn();
    bool CheckObjName();
    void ObjNamEdtExit();
    void ModNamEdtExit();
    void InterfCBEnter();
    void AdrInpEnter();
    void WorkMakroClick();
    void setCell(int column, int row, const QString& text);
    void moveCursor(int column, int row);
    // The table row of channel i (0: none).
    int rowOfChannel(int i) const;
    int currentRow() const;
    // The address written into row as a typed one is: the cell and the channel shown.
    void takeAddress(int row, const QString& address);
    void refreshMacroCell();
    void enableDeviceButtons(bool enabled);
    int channelCount() const;

    DevEditServices& services_;
    ProjectModel& model_;
    std::unique_ptr<AddressLearning> learning_;
    QLabel* status_;
    QLabel* modNamLb_;
    hmkeys::KeySetup setup_;
    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int ActChannelFrom = 0;
    int ActChannelTo = -1;
    int NewChannel = 0;
    int OldChannel = -1;
    int AktModulBtns = 0;
    int AktSteGridCol = 0;
    int AktSteGridrOW = 1;
    TPSObj* AktObj = nullptr;
    QString MrkObjNam;
    QString MrkModNam;
    bool Initialisation = false;
    bool selecting_ = false;
    bool shown_ = false;
};

} // namespace quintor
