// A filled circle with a black outline that reports a left mouse release.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class RoundShape : public QWidget {
public:
    explicit RoundShape(QWidget* parent = nullptr);
    void setFillColor(std::int32_t colour);
    std::int32_t fillColor() const { return colour_; }
    // Called on a left mouse release.
    void setReleaseHandler(std::function<void()> handler) { onMouseUp_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int32_t colour_ = 0xFFFFFF;
    std::function<void()> onMouseUp_;
};
