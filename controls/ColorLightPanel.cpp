/*
 * A panel for a colour lamp with a colour shape, a brightness slider and on and off buttons. The
 * member light_ holds the current values: setLight() brings them in from outside, and the clicks
 * and the slider change them and send them out through report(). Slider moves are reported after a
 * delay, clicks at once. For the two-part colour lamp the hue field carries a colour number from 0
 * to 7 instead of a hue.
 */
#include "controls/ColorLightPanel.h"

#include "common/DeviceCodes.h"
#include "controls/ClientColorDialogs.h"
#include "controls/StoredColor.h"

#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace {

// Hue, lightness and saturation all run from 0 to 240 here, so a sixth of the colour circle is 40.
constexpr int kHlsMax = 240;

// Gives one colour channel: it rises from n1 to n2 over hues 0 to 40, stays at n2 up to 120, falls
// back until 160 and is n1 for the rest. The added 20 rounds the division by 40. A hue out of
// range by up to one turn is wrapped first.
int hueToRgb(int n1, int n2, int hue) {
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
    if (hue < kHlsMax / 2) return n2;
    if (hue < kHlsMax * 2 / 3) return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
    return n1;
}

} // namespace

// Red ends up in the lowest byte. Hue 0, lightness 120 and saturation 240 give m2 = 240 and m1 =
// 0, so red is 255, green and blue are 0 and the result is 0x0000FF.
std::int32_t ColorFromHls(int hue, int lum, int sat) {
    int r, g, b;
    if (sat == 0) {
        // Without saturation the hue has no effect and the result is a grey.
        r = g = b = lum * 255 / kHlsMax;
    } else {
        const int m2 = lum <= kHlsMax / 2 ? (lum * (kHlsMax + sat) + kHlsMax / 2) / kHlsMax
                                          : lum + sat - (lum * sat + kHlsMax / 2) / kHlsMax;
        const int m1 = 2 * lum - m2;
        r = (hueToRgb(m1, m2, hue + kHlsMax / 3) * 255 + kHlsMax / 2) / kHlsMax;
        g = (hueToRgb(m1, m2, hue) * 255 + kHlsMax / 2) / kHlsMax;
        b = (hueToRgb(m1, m2, hue - kHlsMax / 3) * 255 + kHlsMax / 2) / kHlsMax;
    }
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

ColorLightPanel::ColorLightPanel(QWidget* parent)
    : OnOffSliderPanel(parent), shape_(new RoundShape(this)) {
    shape_->setFillColor(stored::clBlack);
    shape_->setReleaseHandler([this] { clickShape(); });
    slider_->setRange(0, 255);
    timer_.setInterval(200);
    setup(Setup());
    relayout();
}

void ColorLightPanel::setup(const Setup& s) {
    SliderPanel::setup(s);
    devCode_ = s.devCode;
    valCode_ = s.valCode;
}

// Also notes the colour number in color7_, where the chooser in clickShape() starts. A number
// outside 0 to 7 shows black.
std::int32_t ColorLightPanel::symbolColor() {
    if (devCode_ == DevCode::TwoPartColourLamp) {
        color7_ = light_.hue;
        static constexpr std::int32_t kSeven[] = {stored::clMedGray, stored::clBlue,    stored::clLime,
                                                  stored::clAqua,    stored::clRed,     stored::clFuchsia,
                                                  stored::clYellow,  stored::clWhite};
        return light_.hue >= 0 && light_.hue <= 7 ? kSeven[light_.hue] : stored::clBlack;
    }
    // The brightness serves as lightness, so 255 becomes 240 and shows white whatever the hue.
    return ColorFromHls(RoundHalfEven(light_.hue / 65535.0 * 240), RoundHalfEven(light_.bright / 255.0 * 240),
                        RoundHalfEven(light_.sat / 255.0 * 240));
}

void ColorLightPanel::setLight(const Light& light) {
    light_ = light;
    shape_->setFillColor(light_.state != 0 ? symbolColor() : stored::clMedGray);
    slider_->setValue(light_.bright);
    setValueTxt(QString::number(light_.bright));
}

// The argument is the on/off state, not a brightness; the other values stay.
void ColorLightPanel::setValue(int state) {
    Light light = light_;
    light.state = state;
    setLight(light);
}

// The brightness always starts at 0, so the argument is ignored.
void ColorLightPanel::setMin(double) { slider_->setMinimum(0); }

void ColorLightPanel::showNew() {
    shape_->setFillColor(light_.state != 0 ? symbolColor() : stored::clMedGray);
    slider_->setValue(light_.bright);
}

void ColorLightPanel::relayout() {
    // Nothing can be placed before the off button exists.
    if (!off_) return;
    const int bw = frameWidth(), o = border() ? 1 : 0, w = areaWidth(), h = areaHeight();
    // The shape is a square 12 pixels lower than the area, but at least 1; the slider takes the
    // width left between it and the buttons.
    const int sh = std::max(1, h - 12);
    shape_->setGeometry(o + bw + 4, o + (h - sh) / 2, sh, sh);
    const int onW = onOffButtonWidth();
    const int top = sliderTop() + bw;
    slider_->setGeometry(o + bw + sh + 4, o + top, w - 2 * bw - onW - sh - 10, h - top - 2 * bw - 5);
    placeOnOffButtons(onW);
}

void ColorLightPanel::sliderChanged() {
    if (valChangedLight_) startDelay();
}

void ColorLightPanel::report(bool byUser) {
    if (!valChangedLight_) return;
    ColorLightReport r;
    // Copies the lamp's part of the report; the index and the origin are added after it.
    static_cast<ColorLight&>(r) = light_;
    r.idxVal = SliderPanel::setup().idxVal;
    r.byUser = byUser;
    valChangedLight_(r);
}

void ColorLightPanel::fireReport() {
    // The slider's value must be in light_ before the report goes out, as report() sends light_.
    light_.bright = slider_->value();
    report(userMoved_);
    showNew();
}

void ColorLightPanel::clickOn() {
    light_.state = 1;
    if (devCode_ == DevCode::TwoPartColourLamp) {
        // Set before the slider moves, so that a later report from fireReport() counts as the
        // user's. The brightness in light_ is not touched here.
        userMoved_ = true;
        slider_->setValue(100);
    }
    report(true);
}

void ColorLightPanel::clickOff() {
    light_.state = 0;
    if (devCode_ == DevCode::TwoPartColourLamp) {
        userMoved_ = true;
        slider_->setValue(0);
    }
    report(true);
}

void ColorLightPanel::clickShape() {
    if (devCode_ == DevCode::TwoPartColourLamp) {
        // The chooser works on a copy, so a cancelled choice changes and reports nothing.
        int cur = color7_;
        if (SelectColor7Hook && SelectColor7Hook(cur)) {
            light_.hue = cur;
            shape_->setFillColor(symbolColor());
            report(true);
        }
        return;
    }
    ColorLightValues v;
    v.devCode = devCode_;
    v.state = light_.state;
    v.bright = light_.bright;
    v.hue = light_.hue;
    v.sat = light_.sat;
    v.colorTemp = light_.colorTemp;
    v.idxVal = SliderPanel::setup().idxVal;
    v.valCode = valCode_;
    if (valChangedLight_)
        v.valChanged = [this](const ColorLightValues& x) {
            valChangedLight_({x.state, x.colorMode, x.bright, x.hue, x.sat, x.colorTemp, x.idxVal, true});
        };
    // A missing dialog is handled like a cancelled one.
    if (ColorLightDialogHook && ColorLightDialogHook(v)) {
        light_.state = v.state;
        light_.bright = v.bright;
        light_.hue = v.hue;
        light_.sat = v.sat;
        shape_->setFillColor(symbolColor());
        report(true);
        userMoved_ = true;
        slider_->setValue(light_.bright);
        return;
    }
    // Not confirmed: the saved values stand and are reported again.
    report(true);
}

void ColorLightPanel::paintContent(QPainter& p) {
    const int bw = frameWidth();
    const QFont hf = headFont().font(), vf = valueFont().font();
    if (!noHeadline_) {
        p.setFont(hf);
        p.setPen(StoredColorToQColor(headFont().color));
        textAt(p, bw + shape_->width() + 4, textHeight(hf) / 3 + bw, topText_);
    }
    if (!noValue_) {
        const int thv = textHeight(vf);
        const int b = textWidth(vf, valueTxt_) - 5;
        // Placed back from the right edge: with an area of 300, a frame of 2, an on button of 30
        // and a text width of 25, b is 20, and the box runs from 218 to 253.
        const int left = areaWidth() - b - bw - on_->width() - 30, top = bw + 3;
        fill(p, left, top, left + b + 15, top + thv + 3, StoredColorToQColor(SliderPanel::setup().valColor));
        p.setFont(vf);
        p.setPen(StoredColorToQColor(valueFont().color));
        textAt(p, left + 5, thv / 3 + bw, valueTxt_);
    }
    if (selected()) selectionFrame(p, 1);
}
