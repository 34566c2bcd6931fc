// The state of an object with a fixed set of states: headline and either the
// state's picture (mode 1) or a coloured field with the state's text (mode 2).
// State texts: ";"-list entries "<n>Z:<text>"; pictures: entries "<n>B:<picture text>"
// (n = state + 1).
#pragma once

#include "controls/ImageWidget.h"
#include "controls/PanelBase.h"

#include <functional>

class ObjectStatePanel : public PanelBase {
public:
    // What a view builder gives the panel once.
    struct Setup {
        QString objBez;
        QString typInfo;
        QString typInfoB;
        QString bitmapDir; // folder of pictures named without a folder
        std::int32_t valColor = 0xFFFFFF;
        int objIdx = 0;
        int mode = 2; // 1 the state's picture, 2 a coloured field
    };

    explicit ObjectStatePanel(QWidget* parent = nullptr);

    // Takes the setup and creates the child of its mode; call after the size is set.
    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }
    // Headline := object name; shows state `value` (0-based).
    void showValue(int value);
    void updateState();

    // Gets the clicks of the panel and its child with the object index.
    void setClickHandler(std::function<void(int)> handler) { onClick_ = std::move(handler); }

    QString topText() const { return topText_; }
    QString valueText() const { return valueTxt_; }
    int stateIndex() const { return wertIndex_; }
    ImageWidget* image() const { return image_; }
    PanelBase* field() const { return field_; }
    void relayout() override;

protected:
    void paintContent(QPainter& p) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Setup setup_;
    std::function<void(int)> onClick_;
    int mode_ = 0;
    int wertIndex_ = 0;
    bool shown_ = false; // showValue ran once
    QString topText_;
    QString valueTxt_;
    ImageWidget* image_ = nullptr;
    PanelBase* field_ = nullptr;
};
