// A push button drawn by the program so it can have any face and caption colour.
// A double click counts as a second press, so quick clicks are all counted.
#pragma once

#include <QPushButton>

#include <cstdint>
#include <functional>

class ColorButton : public QPushButton {
public:
    explicit ColorButton(QWidget* parent = nullptr);

    void setFaceColor(std::int32_t colour);
    std::int32_t faceColor() const { return face_; }
    void setFontColor(std::int32_t colour);
    void setSelected(bool on);
    bool selected() const { return selected_; }
    // Called after the button is drawn, with the face rectangle.
    void setDrawHandler(std::function<void(QPainter&, const QRect&)> handler) {
        onDrawButton_ = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::int32_t face_;
    std::int32_t fontColor_ = 0;
    bool selected_ = false;
    std::function<void(QPainter&, const QRect&)> onDrawButton_;
};
