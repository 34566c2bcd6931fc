// A dimmable lamp: the slider panel with an on and an off button (kind 1), with a
// colour-spectrum bar instead of the buttons (kind 2), or with buttons and a round
// lamp symbol (kind 3). Buttons and symbol report at once, the slider after the delay.
#pragma once

#include "controls/ImageWidget.h"
#include "controls/OnOffSliderPanel.h"
#include "controls/RoundShape.h"

struct DimmerReport {
    int state = 0;
    double value = 0;
    int colorTemp = 0;
    int backIdx = 0;
    bool byUser = false;
};

// The hue spectrum shown under a kind 2 slider (330 x 22).
QImage ColorSpectrumPicture();

class DimmerPanel : public OnOffSliderPanel {
public:
    // The slider's setup, the buttons' mode and the device code.
    struct Setup : SliderPanel::Setup {
        // 'H': the buttons set the slider to its maximum or 0; other: they set the state.
        char mode = 'H';
        int devCode = 0;
    };

    DimmerPanel(QWidget* parent, int kind);

    int kind() const { return kind_; }
    void setup(const Setup& s);
    // Gets the reports of slider, buttons and symbol; without it the slider reports nothing.
    void setDimmerHandler(std::function<void(const DimmerReport&)> handler) {
        valChangedDimmer_ = std::move(handler);
    }

    // Sets the state and shows it on the lamp symbol (yellow on, grey off).
    void setState(int value);
    int state() const { return state_; }
    // The colour temperature reported with the value (device code 1260).
    void setColorTemp(int colorTemp) { colorTemp_ = colorTemp; }
    int colorTemp() const { return colorTemp_; }
    RoundShape* shape() const { return shape_; }
    ImageWidget* colorBar() const { return bar_; }
    void relayout() override;

    void clickOn() override;
    void clickOff() override;
    void clickShape();

protected:
    void sliderChanged() override;
    void fireReport() override;
    void paintContent(QPainter& p) override;

private:
    friend struct DimmerPanelTestAccess;
    void report(bool byUser);
    int kind_;
    char mode_ = 'H';
    int devCode_ = 0;
    int state_ = 0;
    int colorTemp_ = 0;
    std::function<void(const DimmerReport&)> valChangedDimmer_;
    RoundShape* shape_ = nullptr;
    ImageWidget* bar_ = nullptr;
};
