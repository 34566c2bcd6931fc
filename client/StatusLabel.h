// The main window's status text: one line; when the window is narrower than the
// text, the names in „…“ are shortened in their middles first, then the text in
// its middle, and the tooltip holds the whole text.
#pragma once

#include <QLabel>

namespace lumara {

class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    // The text as shown, shortened ("…") to the label's width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumara
