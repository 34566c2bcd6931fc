// The panel look every display control starts from: panel colour, outer and inner
// bevel, border width, single-line border; head and value fonts; the drawing
// helpers of the controls (text by its top-left, rectangles without their right and
// bottom edge, the red selection frame).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

enum class Bevel { Lowered, None, Raised, Space };
// 0 lowered, 1 none, 2 raised, 3 space; other indexes none.
Bevel BevelFromIndex(int index);

// Round half to even, as the stored values were computed.
int RoundHalfEven(double value);

// Font style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct FontSpec {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8;
    std::int32_t color = 0;
    std::uint8_t style = 0;
    QFont font() const;
};

class PanelBase : public QWidget {
public:
    explicit PanelBase(QWidget* parent = nullptr);

    void setColor(std::int32_t colour);
    std::int32_t color() const { return color_; }
    void setBevelOuter(Bevel b);
    void setBevelInner(Bevel b);
    Bevel bevelOuter() const { return outer_; }
    Bevel bevelInner() const { return inner_; }
    void setBevelWidth(int w);
    int bevelWidth() const { return bevelWidth_; }
    void setBorderWidth(int w);
    int borderWidth() const { return borderWidth_; }
    // Single-line border around the panel; the drawing area shrinks by one pixel a side.
    void setBorder(bool on);
    bool border() const { return border_; }
    void setCaption(const QString& text);
    QString caption() const { return caption_; }

    void setHeadFont(const FontSpec& f);
    void setValueFont(const FontSpec& f);
    const FontSpec& headFont() const { return head_; }
    const FontSpec& valueFont() const { return val_; }

    void setSelected(bool on);
    bool selected() const { return selected_; }

    // Bevel width + border width.
    int frameWidth() const { return bevelWidth_ + borderWidth_; }
    // Size of the drawing area (inside the single-line border).
    int areaWidth() const { return width() - (border_ ? 2 : 0); }
    int areaHeight() const { return height() - (border_ ? 2 : 0); }

    // Places the child controls after a change of size, fonts or settings.
    virtual void relayout() {}

    // Drawing helpers shared by the controls.
    static void textAt(QPainter& p, int x, int y, const QString& text);
    static int textWidth(const QFont& f, const QString& text);
    static int textHeight(const QFont& f);
    // Filled with the brush and outlined with the pen; right and bottom edge excluded.
    static void rectangle(QPainter& p, int x1, int y1, int x2, int y2);
    static void fill(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c);
    // Red dotted frame from (2, 2) to (width - 2, height - 2).
    void selectionFrame(QPainter& p, int penWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws the control over the plain panel; coordinates are those of the drawing area.
    virtual void paintContent(QPainter& p);
    void paintPanel(QPainter& p);
    virtual void lookChanged();

private:
    std::int32_t color_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool border_ = false;
    bool selected_ = false;
    QString caption_;
    FontSpec head_;
    FontSpec val_;
};
