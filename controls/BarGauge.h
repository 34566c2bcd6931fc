// A bar gauge: header row, a horizontal or vertical bar over a scale, value text.
#pragma once

#include "controls/PanelBase.h"

class BarGauge : public PanelBase {
public:
    // What a view builder gives the gauge once.
    struct Setup {
        QString header;
        // Fits the value font to the height and the header to the width.
        bool autoSize = false;
        bool noHeadline = false;
        bool noValue = false;
        int minValue = 0;
        int maxValue = 100;
        // ' ' no text, 'W' with decimals, 'P' percent of the maximum, other letters whole numbers.
        char kind = 'W';
        QChar decimalSep = u',';
        int decimals = 1;
        int direction = 0; // 0 horizontal, 1 vertical
        std::int32_t barColor = 0x00FF00;
        int idxVal = 0;
    };

    explicit BarGauge(QWidget* parent = nullptr);

    // Takes the setup, computes the layout from it and shows the gauge; call after
    // the size is set.
    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }
    void setValue(double v);
    double value() const { return value_; }
    // The bar's colour from now on (the setup's until changed).
    void setBarColor(std::int32_t colour);
    std::int32_t barColor() const { return barColor_; }

    // The value text as drawn (empty for kind ' ').
    QString valueText() const;
    // Frame width, top of the bar area, header height of the last layout.
    int d() const { return d_; }
    int barTop() const { return h_; }

protected:
    void paintContent(QPainter& p) override;

private:
    void layout();
    Setup setup_;
    std::int32_t barColor_ = setup_.barColor;
    double value_ = 0;
    int d_ = 0;
    int h_ = 0;
    int ht_ = 0;
};
