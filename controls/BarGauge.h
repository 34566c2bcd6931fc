// A bar gauge: header row, a horizontal or vertical bar over a scale, value text.
#pragma once

#include "controls/PanelBase.h"

class BarGauge : public PanelBase {
public:
    explicit BarGauge(QWidget* parent = nullptr);

    // Computes the layout from the fields and shows the gauge.
    void init();
    void setValue(double v);
    double value() const { return value_; }

    // Fields; repaint or init() after changing them.
    QString header;
    // Fits the value font to the height and the header to the width (in init()).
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

    // The value text as drawn (empty for kind ' ').
    QString valueText() const;
    // Frame width, top of the bar area, header height of the last layout.
    int d() const { return d_; }
    int barTop() const { return h_; }

protected:
    void paintContent(QPainter& p) override;

private:
    void layout();
    double value_ = 0;
    int d_ = 0;
    int h_ = 0;
    int ht_ = 0;
};
