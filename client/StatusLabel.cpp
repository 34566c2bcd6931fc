#include "client/StatusLabel.h"

#include <QPainter>
#include <QStyle>

namespace lumara {

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TStatusLabel::setStatus(const QString& text) {
    setText(text);
    setToolTip(text);
}

QString TStatusLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize TStatusLabel::minimumSizeHint() const {
    // the window may be narrower than the text: the text is cut, never the window widened
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")), QLabel::minimumSizeHint().height()};
}

void TStatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace lumara
