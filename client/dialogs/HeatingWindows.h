// The heating objects' small windows: the room controller's set temperature
// (TRoomContrWinF) and the radiator thermostat's set temperature, mode and holiday
// end (TFHTContrWinF, with its Koffer code). An object with a value range is
// offered only the set temperatures inside it ("Off" and "On" stay: the devices'
// own codes).
#pragma once

#include "client/model/ValueTexts.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace lumara {

class TRoomContrWinF : public QDialog {
    Q_OBJECT
public:
    TRoomContrWinF(QWidget* parent, const QString& description, double sollwert,
                   const std::optional<TValueRange>& range = std::nullopt);
    double sollwert() const { return Sollwert; }
    QComboBox* setTemperatureChoice() const { return SollTempCB; }

private:
    double Sollwert;
    QComboBox* SollTempCB = nullptr;

    void OKBtnClick();
};

// The thermostat's values this window passes through (value parts 0, 1, 3, 4).
struct ThermostatValues {
    double Sollwert = 0;
    double CurTemp = 0;
    int Modus = 0;
    int Koffer = 0;
};

class TFHTContrWinF : public QDialog {
    Q_OBJECT
public:
    // now: the clock the holiday times are chosen against.
    TFHTContrWinF(QWidget* parent, const QString& description, const ThermostatValues& values,
                  const QDateTime& now = QDateTime::currentDateTime(),
                  const std::optional<TValueRange>& range = std::nullopt);
    const ThermostatValues& values() const { return values_; }

    QComboBox* setTemperatureChoice() const { return SollTempCB; }
    QComboBox* modeChoice() const { return ModusCB; }
    QDateEdit* holidayDate() const { return DateTimePicker; }
    QComboBox* holidayTime() const { return KoffTimeCB; }
    bool holidayPanelShown() const;
    bool cancelShown() const;

private:
    ThermostatValues values_;
    QDateTime now_;
    QComboBox* SollTempCB = nullptr;
    QComboBox* ModusCB = nullptr;
    QLabel* IstTempPnl = nullptr;
    QWidget* KofferPnl = nullptr;
    QDateEdit* DateTimePicker = nullptr;
    QComboBox* KoffTimeCB = nullptr;
    QPushButton* CancelBtn = nullptr;

    void SollTempCBExit();
    void ModusCBChange();
    void OKKoffBtnClick();
    void CancelKoffBtnClick();
    void OKBtnClick();
};

// The entry points of the view windows: shown modally near at; true on OK with the
// results in the arguments.
bool OpenRoomControllerWindow(QWidget* parent, const QPoint& at, const QString& description, double& sollwert,
                              const std::optional<TValueRange>& range = std::nullopt);
bool OpenThermostatWindow(QWidget* parent, const QPoint& at, const QString& description, ThermostatValues& values,
                          const std::optional<TValueRange>& range = std::nullopt);

} // namespace lumara
