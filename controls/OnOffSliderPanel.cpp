/*
 * Extends the slider panel by two stacked push buttons whose clicks go to the subclass. The
 * captions are stored apart from the buttons, so they can vanish on a low panel and return on a
 * higher one.
 */
#include "controls/OnOffSliderPanel.h"

#include <QPushButton>

OnOffSliderPanel::OnOffSliderPanel(QWidget* parent)
    : SliderPanel(parent), on_(new QPushButton(this)), off_(new QPushButton(this)) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    on_->setFont(f);
    off_->setFont(f);
    connect(on_, &QPushButton::clicked, this, [this] { clickOn(); });
    connect(off_, &QPushButton::clicked, this, [this] { clickOff(); });
}

void OnOffSliderPanel::setButtonTexts(const QString& on, const QString& off) {
    textOn_ = on;
    textOff_ = off;
    relayout();
}

int OnOffSliderPanel::onOffButtonWidth() const {
    return textWidth(valueFont().font(), textOff_) + 8;
}

void OnOffSliderPanel::placeOnOffButtons(int width) {
    const int bw = frameWidth(), o = border() ? 1 : 0, w = areaWidth(), h = areaHeight();
    // An area 41 high with frame width 1 gives buttons of 20 - 1 - 4 = 15, at 5 and at 21.
    // Captions at 8 points need a height of 12 or more.
    const int btnH = h / 2 - bw - 4, btnLeft = w - width - bw - 7;
    on_->setGeometry(o + btnLeft, o + bw + 4, width, btnH);
    off_->setGeometry(o + btnLeft, o + h - btnH - bw - 4, width, btnH);
    const bool captions = on_->font().pointSize() + 3 < btnH;
    on_->setText(captions ? textOn_ : QString());
    off_->setText(captions ? textOff_ : QString());
}
