// The sensor editor "Sensoren FHZ": one module of HMS sensors, "WS" sensors or
// counters reached through FHZ interfaces. Per channel (one measured value): the
// object's texts, the module's address in the notation of its kind, the unit, and
// the value ranges whose macro blocks run when the value enters them. The address
// can be learned from the device's telegram.
#pragma once

#include "config/devedit/RangeEditor.h"

#include <memory>

class QComboBox;
class QSpinBox;

namespace quintor {

class AddressLearning;

class TASensorFHZF : public TRangeEditor {
    Q_OBJECT
public:
    TASensorFHZF(DevEditServices& services, QWidget* parent = nullptr);
    ~TASensorFHZF() override;

    void Init(const DeviceEditorRequest& request);

    // The range rows (lower and upper bound), the empty last row included.
    QList<QPair<QString, QString>> ranges() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // "Adresse empfangen": the interface programs, the registration, then the wait.
    void WaitForAddrBtClick();
    void OKBtnClick();

private:
    QComboBox* ChannelCB;
    QLineEdit* AddressEd;
    QComboBox* AddrCB;
    QPushButton* WaitForAddrBt;
    QLabel* EinheitLb;
    QWidget* AnalogPn;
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
    void learnAddress();
    bool isWsSensor() const { return ModulID >= 2901 && ModulID <= 2950; }
    // True for the modules whose installation telegram "Warte auf Adresse" recognises:
    // the battery sensors by their number, the energy sensors and meters by kind.
    bool learnsAddress() const {
        return (ModulID >= 2700 && ModulID <= 2749) || ModulID == 2750 || ModulID == 2755 || ModulID == 2760 ||
               ModulID == 2761 || ModulID == 2765 || ModulID == 2766;
    }

    std::unique_ptr<AddressLearning> learning_;
    QLabel* kanalLb_;
    bool closeAtShow_ = false;

    bool ChannelChange();
    void NewRangeBtnClick() override;
    void WorkAnwBtnClick() override;
    void DelRangeBtnClick() override;
};

} // namespace quintor
