// A frame with a headline and a value text: one line centred in the lower half, or
// several lines ("<<" and the character 7 start a new line) below the headline.
#pragma once

#include "controls/PanelBase.h"

class TextFrame : public PanelBase {
public:
    explicit TextFrame(QWidget* parent = nullptr);

    void setTopText(const QString& text);
    QString topText() const { return topText_; }
    // "-99999999,0" becomes "---"; "<<" and the character 7 become line breaks.
    void setBottomText(const QString& text);
    QString bottomText() const { return bottomText_; }
    // Fits the fonts to the frame (single-line texts only).
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setNoHeadline(bool on);
    // Lines longer than this are wrapped (0: no wrapping).
    void setRowLength(int n);
    // > 0: multi-line layout showing at most this many lines after the first.
    void setRowCount(int n);
    bool multiLine() const;
    // The lines the multi-line layout draws.
    QStringList shownLines() const;

protected:
    void paintContent(QPainter& p) override;

private:
    QString topText_;
    QString bottomText_;
    bool autoSize_ = false;
    bool noHeadline_ = false;
    int rowLength_ = 0;
    int rowCount_ = 0;
};
