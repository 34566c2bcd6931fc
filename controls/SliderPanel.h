// A numeric value as a horizontal slider with headline and value box. A change of
// the slider position is reported after a delay: every tick (a 100 ms timer, or
// tick() called directly) counts up, and the report comes with the tick that
// exceeds the delay; a new change restarts the count. Each report tells whether
// the user moved the slider since the last report.
#pragma once

#include "controls/PanelBase.h"

#include <QTimer>

#include <functional>

class QSlider;

struct SliderReport {
    double value = 0;
    int backIdx = 0;
    bool byUser = false;
};

class SliderPanel : public PanelBase {
public:
    // What a view builder gives the panel once.
    struct Setup {
        std::int32_t valColor = 0xFFFFFF; // value box
        int idxVal = 0;                   // index carried by every report
        int timerDelay = 10;              // ticks from a change to its report
        int vk = 5;                       // width of the value text
        int nk = 0;                       // its decimals
        int objIdx = 0;
    };

    explicit SliderPanel(QWidget* parent = nullptr);

    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }

    void setTopText(const QString& text);
    QString topText() const { return topText_; }
    // Moves the slider to the value's position and shows the value itself.
    void setValue(double v);
    // "-99.0" shows as "------ "; nothing changes while showing values is off.
    void setValueTxt(const QString& text);
    QString valueTxt() const { return valueTxt_; }
    void setMax(double max);
    void setMin(double min);
    void setFaktor(double f);
    void setSkala(int frequency);
    void showSlider(bool on);
    void setShowSkala(bool on);
    void setShowValue(bool on) { showValueI_ = on; }
    void setNoHeadline(bool on);
    void setNoValue(bool on);
    // The value of the current position, and the raw position.
    double aktValue() const;
    int aktPos() const;
    QString formatValue(double v) const;
    QSlider* slider() const { return slider_; }
    // One timer step of the delayed report.
    void tick();
    bool reportPending() const { return timer_.isActive(); }
    void relayout() override;

    // Gets the delayed reports; without it nothing is reported.
    void setValueHandler(std::function<void(const SliderReport&)> handler) {
        valChanged_ = std::move(handler);
    }

protected:
    // The slider position changed (by the user or by program code).
    virtual void sliderChanged();
    virtual void fireReport();
    void startDelay();
    // The slider's top as the headline and value fonts leave it.
    int sliderTop() const;
    void paintHeadline(QPainter& p);
    // The value box with its left edge given by the right-hand room it leaves.
    void paintValueBox(QPainter& p, int rightRoom);
    void paintContent(QPainter& p) override;
    int position(double v) const;

    QSlider* slider_;
    QTimer timer_;
    int timercnt_ = 0;
    bool userMoved_ = false;
    bool noHeadline_ = false;
    bool noValue_ = false;
    bool showSkala_ = true;
    bool showValueI_ = true;
    double aktFakt_ = 1.0;
    QString topText_;
    QString valueTxt_;

private:
    Setup setup_;
    std::function<void(const SliderReport&)> valChanged_;
};
