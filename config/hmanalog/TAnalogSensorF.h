// The editor "Sensoren HomeMatic": the measuring channels of a HomeMatic sensor
// module (temperature, humidity, rain, wind, sunshine, voltage). Per channel the
// bound object's name, description and note, the channel's location, gateway and
// address, and the object's value ranges, each a block of the object's macro that
// the macro editor writes and that runs while the value lies in the range.
#pragma once

#include "config/devedit/RangeEditor.h"
#include "config/hmanalog/rules/AnalogRanges.h"

class QComboBox;

namespace quintor {

class TAnalogSensorF : public TRangeEditor {
    Q_OBJECT
public:
    explicit TAnalogSensorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TAnalogSensorF() override;

    // The module and its channel range (-1: all); mode 1 makes the names
    // read-only. Always 0: the caller shows the window.
    int Init(const DeviceEditorRequest& request);

    // The range rows, the empty last row included.
    QList<analogrules::RangeRow> ranges() const;
    // The DeviceList index of the channel shown.
    int shownChannel() const { return AktDevIdx; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void connectWindow();
    void ShowChannel() override;
    void StoreChannel() override;
    void showRanges(QList<analogrules::RangeRow> rows);
    void SortRanges();
    void ObjNamEdtExit();
    void editRange(int row);

    QLabel* kanalLb_;
    QComboBox* ChannelCB;
    QLabel* InterfLb;
    QComboBox* InterfCB;
    QLineEdit* AdressEd;
    QPushButton* ChangeAddrBt;
    QLabel* ValNameLb;
    QLabel* EinheitLb;

    // Stores the shown channel and shows the one chosen in the channel list; false
    // when the object name is refused.
    bool ChannelChange();
    void NewRangeBtnClick() override;
    void WorkAnwBtnClick() override;
    void DelRangeBtnClick() override;
    void ChangeAddrBtClick();
    void OKBtnClick();
};

} // namespace quintor
