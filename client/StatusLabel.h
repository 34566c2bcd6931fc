// The main window's status text: one line, cut in the middle when the window is
// narrower than the text (both ends stay readable: what was found and what was
// expected), the whole text as its tooltip.
#pragma once

#include <QLabel>

namespace lumara {

class TStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLabel(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    // The text as shown: cut in the middle ("…") when it does not fit.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumara
