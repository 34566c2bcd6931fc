/*
 * Maps a value to a whole slider position and back through a factor, and paints the headline and
 * value box around the child slider. A changed position runs sliderChanged(), which rewrites the
 * value text and restarts the delay; tick() counts that delay and then lets fireReport() pass the
 * value to the handler. userMoved_ collects user actions from one report to the next.
 */
#include "controls/SliderPanel.h"

#include "controls/StoredColor.h"

#include <QPainter>
#include <QSlider>

#include <cmath>

SliderPanel::SliderPanel(QWidget* parent) : PanelBase(parent), slider_(new QSlider(Qt::Horizontal, this)) {
    slider_->setCursor(Qt::PointingHandCursor);
    slider_->setRange(0, 100);
    slider_->setTickPosition(QSlider::TicksBelow);
    // actionTriggered comes from user actions, not from QSlider::setValue(), and it comes before
    // valueChanged, so the flag is already set when sliderChanged() runs.
    connect(slider_, &QSlider::actionTriggered, this, [this](int) { userMoved_ = true; });
    connect(slider_, &QSlider::valueChanged, this, [this](int) { sliderChanged(); });
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &SliderPanel::tick);
    relayout();
}

void SliderPanel::setup(const Setup& s) {
    setup_ = s;
    update();
}

void SliderPanel::setTopText(const QString& text) {
    topText_ = text;
    update();
}

// A negative factor multiplies here and divides in aktValue(), a positive one the other way round:
// 2.5 is position 25 with factor -10 and position 5 with factor 0.5. Zero has its own case to
// avoid the division.
int SliderPanel::position(double v) const {
    if (aktFakt_ < 0) return RoundHalfEven(v * std::fabs(aktFakt_));
    if (aktFakt_ == 0) return RoundHalfEven(v);
    return RoundHalfEven(v / aktFakt_);
}

double SliderPanel::aktValue() const {
    const int p = slider_->value();
    return aktFakt_ < 0 ? p / std::fabs(aktFakt_) : p * aktFakt_;
}

int SliderPanel::aktPos() const { return slider_->value(); }

QString SliderPanel::formatValue(double v) const {
    return QStringLiteral("%1").arg(v, setup_.vk, 'f', setup_.nk);
}

void SliderPanel::setValue(double v) {
    // Must come before the text: a changed position runs sliderChanged() at once, which writes the
    // text of the rounded position. With factor 1 and nk 1, 21.4 would otherwise stay on show as
    // 21.0.
    slider_->setValue(position(v));
    setValueTxt(formatValue(v));
}

void SliderPanel::setValueTxt(const QString& text) {
    if (!showValueI_) return;
    valueTxt_ = text == QLatin1String("-99.0") ? QStringLiteral("------ ") : text;
    update();
}

void SliderPanel::setMax(double max) { slider_->setMaximum(RoundHalfEven(max * std::fabs(aktFakt_))); }
void SliderPanel::setMin(double min) { slider_->setMinimum(RoundHalfEven(min * std::fabs(aktFakt_))); }

void SliderPanel::setFaktor(double f) {
    aktFakt_ = f;
    slider_->setMaximum(RoundHalfEven(slider_->maximum() * std::fabs(f)));
    slider_->setMinimum(RoundHalfEven(slider_->minimum() * std::fabs(f)));
}

void SliderPanel::setSkala(int frequency) { slider_->setTickInterval(frequency); }

void SliderPanel::showSlider(bool on) {
    // Only the handle is shrunk to nothing; the slider widget itself stays visible.
    slider_->setStyleSheet(on ? QString() : QStringLiteral("QSlider::handle:horizontal { width: 0px; }"));
}

void SliderPanel::setShowSkala(bool on) {
    showSkala_ = on;
    slider_->setTickPosition(on ? QSlider::TicksBelow : QSlider::NoTicks);
}

void SliderPanel::setNoHeadline(bool on) { noHeadline_ = on; lookChanged(); }
void SliderPanel::setNoValue(bool on) { noValue_ = on; update(); }

void SliderPanel::startDelay() {
    timercnt_ = 0;
    timer_.start();
}

void SliderPanel::sliderChanged() {
    setValueTxt(formatValue(aktValue()));
    if (!showSkala_) slider_->setTickPosition(QSlider::NoTicks);
    startDelay();
}

void SliderPanel::tick() {
    if (!timer_.isActive()) return;
    ++timercnt_;
    // With a timerDelay of 10 the 11th tick reports, about 1.1 s after the last change.
    if (timercnt_ > setup_.timerDelay) {
        // Stopped before the report, so a delay that the handler starts by moving the slider keeps
        // running.
        timer_.stop();
        fireReport();
        userMoved_ = false;
    }
}

void SliderPanel::fireReport() {
    if (valChanged_) valChanged_({aktValue(), setup_.idxVal, userMoved_});
}

int SliderPanel::sliderTop() const {
    const int thh = textHeight(headFont().font()), thv = textHeight(valueFont().font());
    return std::max(thh + thh / 2, thv + thv / 2);
}

void SliderPanel::relayout() {
    const int bw = frameWidth(), o = border() ? 1 : 0;
    const int top = sliderTop() + bw;
    slider_->setGeometry(o + bw + 2, o + top, areaWidth() - 2 * bw - 5, areaHeight() - top - 2 * bw - 5);
}

void SliderPanel::paintHeadline(QPainter& p) {
    if (noHeadline_) return;
    const QFont f = headFont().font();
    p.setFont(f);
    p.setPen(StoredColorToQColor(headFont().color));
    textAt(p, frameWidth() + 5, textHeight(f) / 3 + frameWidth(), topText_);
}

void SliderPanel::paintValueBox(QPainter& p, int rightRoom) {
    if (noValue_) return;
    const QFont f = valueFont().font();
    const int bw = frameWidth(), thv = textHeight(f);
    // Texts of up to three characters get the width of four digits, so the box does not shrink
    // with them.
    const int w = textWidth(f, valueTxt_.size() <= 3 ? QStringLiteral("2222") : valueTxt_);
    const int left = areaWidth() - w - bw - rightRoom, top = bw + 3;
    fill(p, left, top, left + w, top + thv + 3, StoredColorToQColor(setup_.valColor));
    p.setFont(f);
    p.setPen(StoredColorToQColor(valueFont().color));
    textAt(p, left + w / 5, thv / 3 + bw, valueTxt_);
}

void SliderPanel::paintContent(QPainter& p) {
    paintHeadline(p);
    paintValueBox(p, 15);
    if (selected()) selectionFrame(p, 1);
}
