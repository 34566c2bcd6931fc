// The sensor editor "Sensoren FHZ": one module of HMS sensors, "WS" sensors or
// counters reached through FHZ interfaces. Per channel (one measured value): the
// object's texts, the module's address in the notation of its kind, the unit, and
// the value ranges whose macro blocks run when the value enters them. The address
// can be learned from the device's telegram.
#pragma once

#include "config/devedit/DeviceEditor.h"

#include <memory>

class AddressLearning;
class TFloatInp;
class QComboBox;
class QSpinBox;
class QTableWidget;

class TASensorFHZF : public TDeviceEditor {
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
    AddressLearning& learning() { return *learning_; }

    QComboBox* ChannelCB;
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
    QWidget* RainPnl;
    QSpinBox* MilliLiterCounterSE;
    QWidget* CounterConstPn;
    QSpinBox* CounterConstSE;

    void ShowChannel() override;
    void StoreChannel() override;
    void SortRanges();
    // Edits the statements of the range in the cursor row.
    void editRange();
    int ChannelIndexByValueName(const QString& name) const;
    void setRangeCell(int row, int column, const QString& text);
    QString rangeCell(int row, int column) const;
    bool isWsSensor() const { return ModulID >= 2901 && ModulID <= 2950; }

    std::unique_ptr<AddressLearning> learning_;
    QLabel* kanalLb_;
    int AktSteGridRow = 1;
    bool closeAtShow_ = false;
};
