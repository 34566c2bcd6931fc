/*
 * Keeps a headline and a value text and paints them in a single-line or a multi-line layout.
 * multiLine() picks the layout from the line breaks in the text and from the row count. The
 * setters keep autoSize_ off while the layout is multi-line, so the font fitting in paintContent()
 * only meets single lines.
 */
#include "controls/TextFrame.h"

#include "controls/StoredColor.h"

#include <QPainter>

TextFrame::TextFrame(QWidget* parent) : PanelBase(parent) {
    FontSpec f;
    f.style = 1;
    setHeadFont(f);
    setValueFont(f);
}

void TextFrame::setTopText(const QString& text) {
    topText_ = text;
    update();
}

void TextFrame::setBottomText(const QString& text) {
    QString t = text == QLatin1String("-99999999,0") ? QStringLiteral("---") : text;
    t.replace(QLatin1String("<<"), QLatin1String("\r"));
    t.replace(QChar(7), QChar(13));
    if (t == bottomText_ && !(multiLine() && autoSize_)) return;
    bottomText_ = t;
    // Not undone by a later single-line text: setAutoSize(true) has to be called again.
    if (multiLine()) autoSize_ = false;
    update();
}

void TextFrame::setAutoSize(bool on) {
    autoSize_ = on && !multiLine();
    update();
}

void TextFrame::setNoHeadline(bool on) { noHeadline_ = on; update(); }
void TextFrame::setRowLength(int n) { rowLength_ = n; update(); }

void TextFrame::setRowCount(int n) {
    rowCount_ = n;
    if (multiLine()) autoSize_ = false;
    update();
}

bool TextFrame::multiLine() const { return bottomText_.contains(QChar(13)) || rowCount_ > 0; }

// Takes one line at a time off the front of the text. Characters beyond the row length go back to
// the front of the rest: "abcdefgh" with row length 3 gives "abc", "def", "gh". Two breaks in a
// row give an empty line, a break at the very end gives none.
QStringList TextFrame::shownLines() const {
    QStringList lines;
    QString rest = bottomText_;
    while (!rest.isEmpty()) {
        if (rowCount_ > 0 && lines.size() > rowCount_) break;
        const int cr = rest.indexOf(QChar(13));
        QString line = cr < 0 ? rest : rest.left(cr);
        rest = cr < 0 ? QString() : rest.mid(cr + 1).left(1096);
        if (rowLength_ > 0 && line.size() > rowLength_) {
            rest = line.mid(rowLength_) + rest;
            line = line.left(rowLength_);
        }
        lines << line;
    }
    return lines;
}

void TextFrame::paintContent(QPainter& p) {
    const int w = areaWidth(), h = areaHeight(), bw = frameWidth();
    const bool multi = multiLine();
    QFont headF = headFont().font();
    if (autoSize_) {
        headF.setFamily(QStringLiteral("Arial"));
        if (!noHeadline_) {
            int px = std::max(8, h - bw);
            headF.setPixelSize(px);
            // Shrinks the headline until it leaves h / 2 of the width free and two text heights
            // plus h / 4 fit the height. At h = 60 the text may be 22 high (44 + 15 = 59), but not
            // 23.
            while (px > 8 && (textWidth(headF, topText_) > w - h / 2 || 2 * textHeight(headF) + h / 4 > h)) {
                px -= px > 17 ? 2 : 1;
                headF.setPixelSize(std::max(px, 8));
            }
        }
    }
    p.setFont(headF);
    int th = textHeight(headF);
    // The y of the separator line, from which the value text below is placed too.
    int a = multi ? 2 * th : h / 2;
    if (!noHeadline_) {
        p.setPen(StoredColorToQColor(stored::clGray));
        p.drawLine(bw + 3, a, w - bw - 3 - 1, a);
        p.setPen(StoredColorToQColor(headFont().color));
        const int x = (w - textWidth(headF, topText_)) / 2;
        textAt(p, x, multi ? th / 2 : (a + bw - th) / 2, topText_);
    } else if (multi) {
        a = 0;
    }
    QFont valF = valueFont().font();
    p.setFont(valF);
    p.setPen(StoredColorToQColor(valueFont().color));
    th = textHeight(valF);
    if (multi) {
        const int x = textWidth(valF, QStringLiteral("W"));
        const QStringList lines = shownLines();
        for (int i = 0; i < lines.size(); ++i) textAt(p, x, a + i * th + th / 3, lines[i]);
    } else {
        if (autoSize_) {
            const int limit = w - textWidth(valF, QStringLiteral("HI"));
            int px = QFontMetrics(valF).height();
            valF.setPixelSize(px);
            while (px > 6 && textWidth(valF, bottomText_) > limit) valF.setPixelSize(--px);
            p.setFont(valF);
            // Measured again because the fitted font differs from the one set, and the centring
            // below needs its height.
            th = textHeight(valF);
        }
        // With a headline the text is centred between separator and lower frame: h 60, a 30, bw 2
        // and th 16 give y = 36. Without one it is centred on h / 2, here y = 22.
        const int x = (w - textWidth(valF, bottomText_)) / 2;
        textAt(p, x, noHeadline_ ? a - th / 2 : (h - bw + a - th) / 2, bottomText_);
    }
    if (selected()) selectionFrame(p, 1);
}
