// The heating objects' small windows: the room controller's set temperature
// (TRoomContrWinF) and the radiator thermostat's set temperature, mode and holiday
// end (TFHTContrWinF, with its Koffer code). An object with a value range is
// offered only the set points inside it ("Aus" and "An", the devices' own codes,
// only when theirs lies inside). A value the engine changes while a window is
// open is followed (follow) where the user has not chosen yet; OK reports only
// what the user changed.
#pragma once

#include "client/model/ValueTexts.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <functional>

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
    // After OK: whether the user chose another set point than the one shown.
    bool changed() const { return changed_; }
    // The engine's set point now: shown while the user has not chosen.
    void follow(double sollwert);
    QComboBox* setTemperatureChoice() const { return SollTempCB; }

private:
    double Sollwert;
    QComboBox* SollTempCB = nullptr;
    int shownIndex_ = -1; // the item shown for the engine's value
    bool changed_ = false;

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
    // After OK: whether the user changed the set point (part 0), the mode and
    // holiday end (parts 3 and 4).
    bool setPointChanged() const { return values_.Sollwert != shown_.Sollwert; }
    bool modeChanged() const { return values_.Modus != shown_.Modus || values_.Koffer != shown_.Koffer; }
    // The engine's values now: the current temperature always, the set point and
    // the mode where the user has not changed them.
    void follow(const ThermostatValues& now);

    QComboBox* setTemperatureChoice() const { return SollTempCB; }
    QComboBox* modeChoice() const { return ModusCB; }
    QDateEdit* holidayDate() const { return DateTimePicker; }
    QComboBox* holidayTime() const { return KoffTimeCB; }
    bool holidayPanelShown() const;
    bool cancelShown() const;

private:
    ThermostatValues values_;
    ThermostatValues shown_; // as the engine gave them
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

// The entry points of the view windows: shown modally near at; true on OK when the
// user changed something, with the results in the arguments. opened: called with
// the window before it shows (to have it follow the engine's values).
bool OpenRoomControllerWindow(QWidget* parent, const QPoint& at, const QString& description, double& sollwert,
                              const std::optional<TValueRange>& range = std::nullopt,
                              const std::function<void(TRoomContrWinF&)>& opened = {});
// changedParts: on true, whether the set point and whether the mode changed.
struct ThermostatChange {
    bool setPoint = false;
    bool mode = false;
};
bool OpenThermostatWindow(QWidget* parent, const QPoint& at, const QString& description, ThermostatValues& values,
                          const std::optional<TValueRange>& range = std::nullopt,
                          const std::function<void(TFHTContrWinF&)>& opened = {},
                          ThermostatChange* change = nullptr);

} // namespace lumara
