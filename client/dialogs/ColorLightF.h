// "Farblicht" (state, brightness, hue, saturation or colour temperature, with a
// preview bulb) and "Farbauswahl" (seven colours or off): both made once and
// reused, lent to the display controls through controls/ClientColorDialogs.h.
#pragma once

#include "controls/ClientColorDialogs.h"

#include <QColor>
#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QSlider;
class QTimer;

namespace lumara {

class TfmColorLight : public QDialog {
    Q_OBJECT
public:
    explicit TfmColorLight(QWidget* parent = nullptr);

    // Shows the dialog modally for the values; true on OK (values updated).
    bool run(ColorLightValues& values);

    // The values the dialog holds now (also while it is open).
    const ColorLightValues& current() const { return v_; }
    QSlider* brightSlider() const { return tbBright; }
    QSlider* hueSlider() const { return tbHue; }
    QSlider* satSlider() const { return tbSat; }
    QSlider* colorTempSlider() const { return tbColorTemp; }
    QCheckBox* stateBox() const { return cbState; }
    QColor bulbColor() const;
    bool rowShown(const QString& row) const; // "Helligkeit", "Farbe", "Sättigung", "Farbtemperatur"

private:
    void FormShow();
    void restartTimer();
    void showBulbColor();
    void report();

    ColorLightValues v_;
    int TimerCnt = 0;
    QCheckBox* cbState = nullptr;
    QLabel* shBulb = nullptr;
    QLabel* imFarbe = nullptr;
    QLabel* imTemp = nullptr;
    QSlider* tbBright = nullptr;
    QSlider* tbHue = nullptr;
    QSlider* tbSat = nullptr;
    QSlider* tbColorTemp = nullptr;
    QLabel* lbBright = nullptr;
    QLabel* lbHue = nullptr;
    QLabel* lbSat = nullptr;
    QLabel* lbColorTemp = nullptr;
    QWidget* hueRow = nullptr;
    QWidget* satRow = nullptr;
    QWidget* brightRow = nullptr;
    QWidget* tempRow = nullptr;
    QTimer* Timer1 = nullptr;

    friend struct ColorLightTestAccess;
    // The report timer's tick (every 200 ms); the ninth reports.
    void Timer1Timer();
};

class TfmSelectColor7 : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelectColor7(QWidget* parent = nullptr);
    bool run(int& curColor);
    int curColor() const { return CurColor; }
    // Releasing the mouse over a square: its code, OK.
    void pick(int code);
    int outlineWidth(int code) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CurColor = 0;
    std::vector<QWidget*> squares_;
};

// Makes both dialogs (once) and sets the hooks of controls/ClientColorDialogs.h.
void InstallClientColorDialogs(QWidget* parent = nullptr);
TfmColorLight* ColorLightDialog();
TfmSelectColor7* SelectColor7Dialog();

} // namespace lumara
