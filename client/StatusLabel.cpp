#include "client/StatusLabel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <vector>

namespace lumara {

namespace {

// A name shortened in its middle to keep characters ("Wohn…ung").
QString Shortened(const QString& name, qsizetype keep) {
    if (keep >= name.size()) return name;
    const qsizetype front = (keep + 1) / 2;
    return name.left(front) + u'…' + name.right(keep - front);
}

} // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TStatusLabel::setStatus(const QString& text) {
    setText(text);
    setToolTip(text);
}

QString TStatusLabel::shownText() const {
    const int width = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    // The names in „…“ give way first, the longest one character at a time, so the
    // sentence around them (whose engine, which project) stays readable.
    static const QRegularExpression quoted(QStringLiteral("„([^“]*)“"));
    struct Name {
        qsizetype from, length, keep;
    };
    std::vector<Name> names;
    for (auto it = quoted.globalMatch(whole); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.push_back({m.capturedStart(1), m.capturedLength(1), m.capturedLength(1)});
    }
    const auto compose = [&] {
        QString shown;
        qsizetype at = 0;
        for (const Name& n : names) {
            shown += whole.mid(at, n.from - at) + Shortened(whole.mid(n.from, n.length), n.keep);
            at = n.from + n.length;
        }
        return shown + whole.mid(at);
    };
    QString shown = whole;
    while (metrics.horizontalAdvance(shown) > width) {
        Name* longest = nullptr;
        for (Name& n : names)
            if (n.keep > 3 && (!longest || n.keep > longest->keep)) longest = &n;
        if (!longest) break;
        --longest->keep;
        shown = compose();
    }
    if (metrics.horizontalAdvance(shown) <= width) return shown;
    return metrics.elidedText(shown, Qt::ElideMiddle, width);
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
