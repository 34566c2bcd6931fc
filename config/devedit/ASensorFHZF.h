// The sensor editor "Sensoren FHZ": one module of HMS sensors, "WS" sensors or
// counters reached through FHZ interfaces. Per channel (one measured value): the
// object's texts, the module's address in the notation of its kind, the unit, and
// the value ranges whose macro blocks run when the value enters them. The address
// can be learned from the device's telegram.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <memory>

class TExtInpEdt;
class TFloatInp;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quintor {

class AddressLearning;

class TASensorFHZF : public QDialog, private EditedModule {
    Q_OBJECT
public:
    TASensorFHZF(DevEditServices& services, QWidget* parent = nullptr);
    ~TASensorFHZF() override;

    void Init(const DeviceEditorRequest& request);
    bool ChannelChange();
    void WaitForAddrBtClick();
    void NewRangeBtnClick();
    void WorkAnwBtnClick();
    void DelRangeBtnClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TASensorFHZFTestAccess;

    // The range rows (lower and upper bound), the empty last row included.
    QList<QPair<QString, QString>> ranges() const;
    void setCursorRow(int row);
    QString unitText() const;
    QString statusText() const;
    AddressLearning& learning() { return *learning_; }

    QLabel* BezLb;
    QLabel* ModTypLb;
    QLabel* Image1;
    QComboBox* ChannelCB;
    QLineEdit* ModNamEdt;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    QLineEdit* LocationEd;
    QPlainTextEdit* Memo1;
    QLineEdit* AddressEd;
    QComboBox* AddrCB;
    QPushButton* WaitForAddrBt;
    QLabel* EinheitLb;
    QWidget* AnalogPn;
    QTableWidget* SteGrid;
    TFloatInp* FloatInpFrom;
    TFloatInp* FloatInpTo;
    QPushButton* NewRangeBtn;
    QPushButton* WorkAnwBtn;
    QPushButton* DelRangeBtn;
    QPushButton* MakroBtn;
    QPushButton* VisuBt;
    QWidget* RainPnl;
    QSpinBox* MilliLiterCounterSE;
    QWidget* CounterConstPn;
    QSpinBox* CounterConstSE;
    QPushButton* OKBtn;
    QPushButton* HelpBtn;

    void ShowChannel();
    void StoreChannel();
    void SortRanges();
    bool CheckObjName();
    // Edits the statements of the range in the cursor row.
    void editRange();
    int ChannelIndexByValueName(const QString& name) const;
    void setRangeCell(int row, int column, const QString& text);
    QString rangeCell(int row, int column) const;
    bool isWsSensor() const { return ModulID >= 2901 && ModulID <= 2950; }

    DevEditServices& services_;
    ProjectModel& model_;
    std::unique_ptr<AddressLearning> learning_;
    QLabel* status_;
    QLabel* modNamLb_;
    QLabel* kanalLb_;
    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int AktSteGridRow = 1;
    TPSObj* AktObj = nullptr;
    QString MrkObjNam;
    QString MrkModNam;
    bool closeAtShow_ = false;
};

} // namespace quintor
