// A slider panel with an on and an off button at its right edge, the on button
// above; their captions (textOn, textOff) show only when the font fits the
// buttons' height. A click calls clickOn or clickOff.
#pragma once

#include "controls/SliderPanel.h"

class QPushButton;

class OnOffSliderPanel : public SliderPanel {
public:
    explicit OnOffSliderPanel(QWidget* parent);

    void setButtonTexts(const QString& on, const QString& off);
    QPushButton* onButton() const { return on_; }
    QPushButton* offButton() const { return off_; }

    virtual void clickOn() = 0;
    virtual void clickOff() = 0;

protected:
    // The buttons' width: the off caption's.
    int onOffButtonWidth() const;
    // Both buttons at the area's right edge, each width wide.
    void placeOnOffButtons(int width);

    QPushButton* on_;
    QPushButton* off_;

private:
    QString textOn_, textOff_;
};
