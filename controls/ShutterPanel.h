// A roller shutter or venetian blind in a window frame: how far it is closed, its
// slats, an opened sash, and the level as text. A click opens an input panel for
// the level (and the slats); OK reports the new levels.
#pragma once

#include "controls/PanelBase.h"

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;

class ShutterPanel : public PanelBase {
public:
    // What a view builder gives the panel once.
    struct Setup {
        bool noHeadline = false;
        bool noValue = false;
        int window = 0; // 0 none, 1 and 2 an opened sash
        std::int32_t valColor = 0xFFFFFF;
        QString textSlats = QStringLiteral("Lamellen");
        QString textCancel = QStringLiteral("Abbruch");
    };

    explicit ShutterPanel(QWidget* parent = nullptr);

    // Takes the setup and shows the panel.
    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }
    void setTopText(const QString& text);
    void setLevels(int level, int levelSlats);
    int level() const { return level_; }
    int levelSlats() const { return levelSlats_; }
    // Without input a click opens nothing.
    void setInputAllowed(bool allowed) { inputAllowed_ = allowed; }
    bool inputAllowed() const { return inputAllowed_; }
    // Gets the levels confirmed with OK.
    void setInputHandler(std::function<void(ShutterPanel&, int level, int levelSlats)> handler) {
        inputEvent_ = std::move(handler);
    }

    QWidget* inputPanel() const { return input_; }
    QSpinBox* levelInput() const { return levelInp_; }
    QSpinBox* slatsInput() const { return slatsInp_; }
    void pressOk();
    void pressCancel();
    // The glass area of the drawing, for callers that check the picture.
    QRect glassRect() const;
    // The level text ("60 %", "25 %     Lam:50 %").
    QString levelText() const;

protected:
    void paintContent(QPainter& p) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Box { int x, y, w, h, e, m; };
    Box box() const;
    void createInput();
    void restoreSize();
    Setup setup_;
    bool inputAllowed_ = true;
    std::function<void(ShutterPanel&, int level, int levelSlats)> inputEvent_;
    int level_ = 60;
    int levelSlats_ = -1;
    QString topText_;
    QWidget* input_ = nullptr;
    QSpinBox* levelInp_ = nullptr;
    QSpinBox* slatsInp_ = nullptr;
    QLabel* slatsLb_ = nullptr;
    int oWidth_ = 0, oHeight_ = 0;

    // The control's click: opens the input panel.
    void panelClick();
};
