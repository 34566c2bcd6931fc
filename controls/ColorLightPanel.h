// A colour lamp: round symbol in the lamp's colour, brightness slider (0..255), on
// and off buttons and a value box. The slider reports after the delay (ticks of
// 200 ms, 15 by default), the buttons at once; a click on the symbol opens the
// client's colour dialog (seven-colour chooser for device code 1410).
#pragma once

#include "controls/OnOffSliderPanel.h"
#include "controls/RoundShape.h"

// What a colour lamp shows: on or off, colour mode, brightness (0..255), hue
// (0..65535; 0..7 for device code 1410), saturation (0..255), colour temperature.
struct ColorLight {
    int state = 0;
    int colorMode = 0;
    int bright = 0;
    int hue = 0;
    int sat = 0;
    int colorTemp = 0;
};

// The light as the panel reports it, with its value index and whether the user set it.
struct ColorLightReport : ColorLight {
    int idxVal = 0;
    bool byUser = false;
};

// The platform's HLS conversion (each on 0..240) as a stored colour value.
std::int32_t ColorFromHls(int hue, int luminance, int saturation);

class ColorLightPanel : public OnOffSliderPanel {
public:
    // The slider's setup and the lamp's device and value codes.
    struct Setup : SliderPanel::Setup {
        Setup() { timerDelay = 15; }
        int devCode = 0;
        int valCode = 0;
    };
    using Light = ColorLight;

    explicit ColorLightPanel(QWidget* parent = nullptr);

    void setup(const Setup& s);
    // Takes the light and shows it on the symbol, the slider and the value box.
    void setLight(const Light& light);
    const Light& light() const { return light_; }
    // Shows the state with the light's other values kept.
    void setValue(int state);
    // Gets the reports of slider, buttons and colour dialog; without it the slider reports nothing.
    void setLightHandler(std::function<void(const ColorLightReport&)> handler) {
        valChangedLight_ = std::move(handler);
    }

    // The slider's minimum is always 0.
    void setMin(double);
    void showNew();
    std::int32_t symbolColor();
    RoundShape* shape() const { return shape_; }
    void relayout() override;

    void clickOn() override;
    void clickOff() override;
    void clickShape();

protected:
    void sliderChanged() override;
    void fireReport() override;
    void paintContent(QPainter& p) override;

private:
    void report(bool byUser);
    int devCode_ = 0;
    int valCode_ = 0;
    Light light_;
    int color7_ = 0;
    std::function<void(const ColorLightReport&)> valChangedLight_;
    RoundShape* shape_;
};
