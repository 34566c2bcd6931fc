// TEActPanel: a device picture (for example the front of a switch actor) with
// clickable shape buttons laid over it, one per channel or key. Releasing a
// pressed shape reports it with ShapeButton(panel id, shape id), the shape id
// raised by 1000 when the press was long (held for more than 10 ticks of
// 100 ms). The owner marks, resets, colours, blinks, enables and hides shapes.
// Index forms ignore an index out of range; id forms ignore an unknown id.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class ImageWidget;

// Outline kinds, fill styles and drawing modes of a shape button.
enum class ShapeKind : std::uint8_t { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };
enum class ShapePen : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
inline constexpr std::uint8_t PenModeNop = 2;
inline constexpr std::uint8_t PenModeCopy = 4;
enum class ShapeBrush : std::uint8_t { Solid, Clear };

// The description of one shape button; colours as stored (0x00BBGGRR or system colours).
struct TShapeBtnRec {
    int ShapeID = 0; // 0: the list index
    int Top = 0, Left = 0, Width = 20, Height = 20;
    int PenWidth = 1;
    ShapeKind ShapeType = ShapeKind::Rectangle;
    ShapePen PenStyle = ShapePen::Solid;
    std::uint8_t PenMode = PenModeCopy;
    ShapeBrush BrushStyle = ShapeBrush::Solid;
    std::int32_t Color = 0xFFFFFF;
    std::int32_t ColorPressed = 0x808080;
    std::int32_t ColorLongPressed = 0x0000FF;
    std::int32_t ColorAct = 0x00FF00;
};

enum class TPushAction { Short, Long };

// The live look of one shape button.
class ShapeButtonWidget : public QWidget {
public:
    ShapeButtonWidget(const TShapeBtnRec& rec, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TEActPanel;            // marks, resets and colours it
    friend struct ShapeButtonTestAccess; // its look as drawn
    ShapePen pen = ShapePen::Solid;
    std::uint8_t penMode = PenModeCopy;
    int penWidth = 1;
    std::int32_t fill = 0;
    TShapeBtnRec rec_;
};

class TEActPanel : public QWidget {
    Q_OBJECT
public:
    explicit TEActPanel(QWidget* parent = nullptr);

    // The panel id its ShapeButton reports carry.
    void setPanelID(int id) { PanelID = id; }
    static constexpr int LongPressTicks = 10;
    static constexpr int LongPressOffset = 1000;

    void Init() {}
    // Adds a shape button; its index (which is also its id when ShapeID is 0).
    int AddShape(const TShapeBtnRec& rec);
    int ShapeCount() const { return static_cast<int>(shapes_.size()); }
    // The device picture, filling the panel (blue is transparent); the shapes stay on top.
    void setBitmap(const QImage& picture);
    void DeleteBitMap();
    bool hasPicture() const { return image_ != nullptr; }
    void setBgColor(std::int32_t colour);

    void SetShapeBtn(int idx);
    void ResetShapeBtn(int idx);
    // Marked for ticks ticks of 100 ms, then back to the normal look.
    void BlinkShapeBtn(int idx, int ticks);
    void SetShapeBtnColor(int idx, std::int32_t colour);
    void ActivateShapeBtn(int idx, bool status);
    void SetShapeBtnID(int id);
    void ResetShapeBtnID(int id);
    void BlinkShapeBtnID(int id, int ticks);
    void SetShapeBtnColorID(int id, std::int32_t colour);
    void ActivateShapeBtnID(int id, bool status);
    void HideShapeBtns();
    void ShowShapeBtns();

    // What the shapes' mouse events and the timer do (public for the owner's tests).
    void pressShape(int idx);
    void releaseShape(int idx);
    void tick();

    ShapeButtonWidget* shape(int idx) const;
    int shapeId(int idx) const;
    int indexOfId(int id) const;
    bool timerRunning() const { return timer_.isActive(); }
    int blinkTicks(int idx) const;

signals:
    void ShapeButton(int panelId, int shapeId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TShapeInfo {
        TShapeBtnRec rec;
        int timerTics = 0;
        TPushAction action = TPushAction::Short;
        ShapeButtonWidget* button = nullptr;
    };
    bool valid(int idx) const { return idx >= 0 && idx < ShapeCount(); }
    void mark(TShapeInfo& s, std::int32_t fill);
    void normal(TShapeInfo& s);

    int PanelID = 0;
    std::vector<TShapeInfo> shapes_;
    ImageWidget* image_ = nullptr;
    bool hideShapes_ = false;
    QTimer timer_;
    int mouseDownTics_ = 0;
    bool mouseAction_ = false;
    int aktShape_ = -1;
};
