/*
 * Drives a dimmable lamp from a slider and, depending on kind_, from on and off buttons or a lamp
 * symbol. The constructor creates the extra widgets of a kind once, and relayout() places them
 * around the slider. Clicks change state_ or the slider and go through report() at once, while a
 * slider move only starts the delay and is reported through fireReport(). Both ways send state,
 * value and colour temperature together, so the receiver gets the whole lamp in one report.
 */
#include "controls/DimmerPanel.h"

#include "common/DeviceCodes.h"
#include "controls/ClientColorDialogs.h"
#include "controls/StoredColor.h"

#include <QPainter>
#include <QPushButton>
#include <QSlider>

// The hue is x / 330, so it starts at red, reaches cyan (0.5) at x = 165 and stays below 1.
QImage ColorSpectrumPicture() {
    QImage img(330, 22, QImage::Format_RGB32);
    for (int x = 0; x < img.width(); ++x) {
        const QColor c = QColor::fromHsvF(float(x) / img.width(), 1.0f, 1.0f);
        for (int y = 0; y < img.height(); ++y) img.setPixel(x, y, c.rgb());
    }
    return img;
}

DimmerPanel::DimmerPanel(QWidget* parent, int kind)
    : OnOffSliderPanel(parent), kind_(kind) {
    if (kind == 3) {
        shape_ = new RoundShape(this);
        shape_->setGeometry(4, 41 / 2, 41 / 2, 41 / 2);
        shape_->setFillColor(stored::clMedGray);
        shape_->setReleaseHandler([this] { clickShape(); });
    } else if (kind == 2) {
        on_->hide();
        off_->hide();
        bar_ = new ImageWidget(this);
        bar_->setPicture(ColorSpectrumPicture());
        bar_->setStretch(true);
        slider_->setRange(0, 200);
    }
    relayout();
}

void DimmerPanel::setup(const Setup& s) {
    SliderPanel::setup(s);
    mode_ = s.mode;
    devCode_ = s.devCode;
    relayout();
}

void DimmerPanel::setState(int value) {
    state_ = value;
    if (shape_) shape_->setFillColor(state_ == 1 ? stored::clYellow : stored::clMedGray);
}

void DimmerPanel::relayout() {
    SliderPanel::relayout();
    if (!on_) return;
    const int bw = frameWidth(), o = border() ? 1 : 0, w = areaWidth(), h = areaHeight();
    const int top = sliderTop() + bw;
    const int sliderH = h - top - 2 * bw - 5;
    const int onW = kind_ == 2 ? 0 : onOffButtonWidth();
    int left = bw + 2, width = w - 2 * bw - onW - 10;
    // Kinds 1 and 2 place the slider as for 'H' whatever the mode.
    if (kind_ == 3 && mode_ != 'H') {
        // The symbol stands left of the slider: with bw 2 and a symbol 20 wide the slider starts
        // at 28 instead of 4.
        const int sw = shape_->width();
        left = bw + sw + 6;
        width = w - 2 * bw - onW - sw - 14;
    }
    if (kind_ == 2) {
        const int half = sliderH / 2;
        slider_->setGeometry(o + left, o + top, width, half);
        bar_->setGeometry(o + left + 5, o + top + half, width - 10, half);
        return;
    }
    slider_->setGeometry(o + left, o + top, width, sliderH);
    placeOnOffButtons(onW);
}

void DimmerPanel::sliderChanged() {
    setValueTxt(formatValue(aktValue()));
    if (!showSkala_) slider_->setTickPosition(QSlider::NoTicks);
    if (valChangedDimmer_) startDelay();
}

void DimmerPanel::report(bool byUser) {
    if (valChangedDimmer_)
        valChangedDimmer_({state_, aktValue(), colorTemp_, SliderPanel::setup().idxVal, byUser});
}

void DimmerPanel::fireReport() { report(userMoved_); }

void DimmerPanel::clickOn() {
    if (mode_ == 'H') {
        // Set before the slider moves, because fireReport() passes this flag on as byUser. state_
        // keeps its value in this mode; the slider value carries the change.
        userMoved_ = true;
        slider_->setValue(slider_->maximum());
    } else {
        state_ = 1;
    }
    report(true);
}

void DimmerPanel::clickOff() {
    if (mode_ == 'H') {
        userMoved_ = true;
        slider_->setValue(0);
    } else {
        state_ = 0;
    }
    report(true);
}

void DimmerPanel::clickShape() {
    if (devCode_ == DevCode::ColourTempDimmer) {
        ColorLightValues v;
        v.devCode = 1260;
        v.state = state_;
        v.bright = slider_->value();
        v.colorTemp = colorTemp_;
        v.idxVal = SliderPanel::setup().idxVal;
        // With no hook set or the dialog refused, the old values stay and are still reported
        // below.
        if (ColorLightDialogHook && ColorLightDialogHook(v)) {
            state_ = v.state;
            colorTemp_ = v.colorTemp;
            userMoved_ = true;
            slider_->setValue(v.bright);
        }
    } else {
        state_ = 1 - state_;
    }
    setState(state_);
    report(true);
}

void DimmerPanel::paintContent(QPainter& p) {
    paintHeadline(p);
    paintValueBox(p, on_->width() + 15);
    if (selected()) selectionFrame(p, 1);
}
