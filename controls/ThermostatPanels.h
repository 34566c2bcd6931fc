// Display panels of heating controllers: a room thermostat (set point, humidity or
// valve position, actual temperature in boxes) and a radiator thermostat (set
// point, operating mode with its symbols, window state, actual temperature).
#pragma once

#include "controls/PanelBase.h"

#include <array>

// One decimal, rounded to three significant digits, with the program's separators
// ("21,5").
QString FormatOneDecimal(double value);

struct RoomThermostatValues {
    double setPoint = 0;
    double actTemperature = 0;
    double comfTemperature = 0, lowTemperature = 0, windowTemperature = 0;
    int actHumidity = 0;
    int mode = 0;
    int ventilPos = -1;
};

class RoomThermostatPanel : public PanelBase {
public:
    // What a view builder gives the panel once.
    struct Setup {
        std::int32_t valColor = 0xFFFFFF;
        bool noHeadline = false;
        bool noValue = false;      // no actual temperature
        bool showHumidity = false; // the third box: humidity or valve position
        int objIdx = 0;
        int devCode = 0;
    };

    explicit RoomThermostatPanel(QWidget* parent = nullptr);
    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }
    void setTopText(const QString& text);
    QString topText() const { return topText_; }
    // Takes the values and shows them.
    void setValues(const RoomThermostatValues& values);
    const RoomThermostatValues& values() const { return values_; }

    // Set-point, actual and third (humidity or valve) texts.
    QString setPointText() const;
    QString actualText() const;
    QString thirdText() const;

protected:
    void paintContent(QPainter& p) override;

private:
    Setup setup_;
    QString topText_;
    RoomThermostatValues values_;
};

struct FhtValues {
    double setPoint = 0;  // 5.5 off, 30.5 on
    double komfTemp = 0;
    double absTemp = 0;
    double curTemp = 0;
    double fenstTemp = 0;
    int modus = 0;        // 0 auto, 1 manual, 2 until a date, 3 until a time
    std::uint8_t fenstStat = 0;
    std::int16_t koffer = 0;
    std::array<int, 28> woche{};
};

class FhtThermostatPanel : public PanelBase {
public:
    struct Setup {
        int objIdx = 0;
    };

    explicit FhtThermostatPanel(QWidget* parent = nullptr);
    void setup(const Setup& s) { setup_ = s; }
    const Setup& setup() const { return setup_; }
    void setTopText(const QString& text);
    QString topText() const { return topText_; }
    // Takes the values and shows them.
    void setValues(const FhtValues& values);
    const FhtValues& values() const { return values_; }

    QString setPointText() const;
    // "Auto", "Manu", or the end of the limited mode ("09:30", "24.12").
    QString modeText() const;

protected:
    void paintContent(QPainter& p) override;

private:
    Setup setup_;
    QString topText_;
    FhtValues values_;
};
