// The editor "Sensoren HomeMatic": the measuring channels of a HomeMatic sensor
// module (temperature, humidity, rain, wind, sunshine, voltage). Per channel the
// bound object's name, description and note, the channel's location, gateway and
// address, and the object's value ranges, each a block of the object's macro that
// the macro editor writes and that runs while the value lies in the range.
#pragma once

#include "config/devedit/DevEditServices.h"
#include "config/devedit/DeviceEditorRequest.h"
#include "config/hmanalog/rules/AnalogRanges.h"
#include "config/model/ModelObjects.h"

#include <QDialog>

#include <cstdint>

class TExtInpEdt;
class TFloatInp;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace quintor {

class TAnalogSensorF : public QDialog, private EditedModule {
    Q_OBJECT
public:
    explicit TAnalogSensorF(DevEditServices& services, QWidget* parent = nullptr);
    ~TAnalogSensorF() override;

    // The module and its channel range (-1: all); mode 1 makes the names
    // read-only. Always 0: the caller shows the window.
    int Init(const DeviceEditorRequest& request);
    // Stores the shown channel and shows the one chosen in the channel list; false
    // when the object name is refused.
    bool ChannelChange();
    void NewRangeBtnClick();
    void WorkAnwBtnClick();
    void DelRangeBtnClick();
    void ChangeAddrBtClick();
    void OKBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TAnalogSensorFTestAccess;

    // What the window shows.
    QList<analogrules::RangeRow> ranges() const;
    void setCursorRow(int row);
    int shownChannel() const { return AktDevIdx; }
    QString statusText() const;

    void buildWindow();
    void connectWindow();
    void ShowChannel();
    void StoreChannel();
    void showRanges(QList<analogrules::RangeRow> rows);
    void SortRanges();
    bool CheckObjName();
    void ObjNamEdtExit();
    void editRange(int row);
    void applyRights();
    QString rangeCell(int row, int column) const;
    void setRangeCell(int row, int column, const QString& text);

    DevEditServices& services_;
    ProjectModel& model_;
    std::uint32_t ModulID = 0;
    int AktDevIdx = 0;
    int AktSteGridRow = 1;
    TPSObj* AktObj = nullptr;
    QString MrkObjNam;
    QString MrkModNam;

    QLabel* BezLb;
    QLabel* ModTypLb;
    QLabel* Image1;
    QLabel* modNamLb_;
    QLineEdit* ModNamEdt;
    QLabel* kanalLb_;
    QComboBox* ChannelCB;
    TExtInpEdt* ObjNamEdt;
    QLineEdit* ObjDescrEdt;
    QPlainTextEdit* Memo1;
    QLineEdit* LocationEd;
    QLabel* InterfLb;
    QComboBox* InterfCB;
    QLineEdit* AdressEd;
    QPushButton* ChangeAddrBt;
    QLabel* ValNameLb;
    QLabel* EinheitLb;
    QTableWidget* SteGrid;
    TFloatInp* FloatInpFrom;
    TFloatInp* FloatInpTo;
    QPushButton* NewRangeBtn;
    QPushButton* WorkAnwBtn;
    QPushButton* DelRangeBtn;
    QPushButton* MakroBtn;
    QPushButton* VisuBt;
    QPushButton* HelpBtn;
    QPushButton* OKBtn;
    QLabel* status_;
};

} // namespace quintor
