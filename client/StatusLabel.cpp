#include "client/StatusLabel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <iterator>
#include <vector>

namespace lumara {

namespace {

// The client's commands a status names in „…“: kept whole.
const QString kCommandNames[] = {QStringLiteral("Verbindung"), QStringLiteral("Verbinden"),
                                 QStringLiteral("Anzeigen")};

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
        bool command;
    };
    std::vector<Name> names;
    for (auto it = quoted.globalMatch(whole); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool command = std::find(std::begin(kCommandNames), std::end(kCommandNames), m.captured(1)) !=
                             std::end(kCommandNames);
        names.push_back({m.capturedStart(1), m.capturedLength(1), m.capturedLength(1), command});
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
            if (n.keep > 3 && !n.command && (!longest || n.keep > longest->keep)) longest = &n;
        if (!longest) break;
        --longest->keep;
        shown = compose();
    }
    if (metrics.horizontalAdvance(shown) <= width) return shown;
    // A command the text names („Verbindung“) is what to click: the text before
    // it is cut, never the command.
    for (const QString& command : kCommandNames) {
        const QString quotedCommand = u'„' + command + u'“';
        const qsizetype at = shown.indexOf(quotedCommand);
        if (at < 0) continue;
        const QString tail = shown.mid(at);
        const int room = width - metrics.horizontalAdvance(tail);
        if (room <= metrics.horizontalAdvance(u'…')) return u'…' + tail;
        return metrics.elidedText(shown.left(at), Qt::ElideMiddle, room) + tail;
    }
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
