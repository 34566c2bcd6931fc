// The key and switch sensor editor "Tast/Schaltsensoren": one module of FS20
// remote controls and switch sensors, or of EnOcean sensors. Each key is a row
// with its macro summary and its radio address; the key layout (automatic, key
// pairs, single keys) decides the rows; addresses are learned from the keys'
// telegrams or, once the address fields are released, typed.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <memory>
#include <set>

class TELVSpezInp;
class TExtInpEdt;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace quintor {

class AddressLearning;

class TBinSensorFS20F : public QDialog, private EditedModule {
    Q_OBJECT
public:
    TBinSensorFS20F(DevEditServices& services, QWidget* parent = nullptr);
    ~TBinSensorFS20F() override;

    void Init(const DeviceEditorRequest& request);

    // The table cursor to (column, row), as a click on the cell does.
    void SelectCell(int column, int row);

    void RecAdrBtClick();
    void SelectMakroBtnClick();
    void DelMakroBtnClick();
    void DelAllAddrBtClick();
    void AdrInpExit();
    void OKBtnClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TBinSensorFS20FTestAccess;

    // The key layout group: 0 "Auto (nach Empfang)", 1 "Tastenpaar (aus/an)",
    // 2 "Einzeltasten"; setting it acts as a click.
    int keyLayout() const;
    void setKeyLayout(int item);
    // Rows of the key table (header row included) and their cells (row 1 the first key).
    int rowCount() const;
    int dataRows() const;
    QString cell(int column, int row) const;
    QString headerText(int column) const;
    QString statusText() const;
    AddressLearning& learning() { return *learning_; }

    QLabel* BezLb;
    QLabel* ModTypLb;
    QLabel* Image1;
    QLineEdit* ModNamEdt;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1;
    QTableWidget* SteGrid;
    QGroupBox* RCModeRG;
    QList<QRadioButton*> RCModeItems;
    QPushButton* WorkMakro;
    QPushButton* SelectMakroBtn;
    QPushButton* DelMakroBtn;
    QCheckBox* AdressEditCB;
    TELVSpezInp* AdrInp;
    QPushButton* RecAdrBt;
    QPushButton* DelAllAddrBt;
    QWidget* pnEnoConfig;
    QComboBox* InterfCB;
    QPushButton* VisuBt;
    QPushButton* OKBtn;
    QPushButton* HelpBtn;

    void ShowChannel();
    void StoreChannel();
    void SwitchChannel();
    void SetKeyLayout();
    void RCModeRGClick(int item);
    bool CheckObjName();
    void setCell(int column, int row, const QString& text);
    void moveCursor(int column, int row);
    // The stored form of a row's address cell for the channel.
    QString storedAddress(int channel, int row) const;
    void refreshMacroCell();

    DevEditServices& services_;
    ProjectModel& model_;
    std::unique_ptr<AddressLearning> learning_;
    QLabel* status_;
    QLabel* modNamLb_;
    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int ActChannelFrom = 0;
    int ActChannelTo = -1;
    int NewChannel = 0;
    int OldChannel = -1;
    int AktModulBtns = 0;
    int AktSteGridCol = 0;
    int AktSteGridRow = 1;
    TPSObj* AktObj = nullptr;
    QString MrkObjNam;
    QString MrkModNam;
    bool Initialisation = false;
    bool IsFS20 = true;
    bool IsEnOcean = false;
    bool selecting_ = false;
    // Channels whose address "Alle Adressen löschen" emptied and nothing set since.
    std::set<int> cleared_;
};

} // namespace quintor
