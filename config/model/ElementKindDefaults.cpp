/*
 * Fills the table of starting values, one entry per kind letter, and finds an entry by its letter.
 * The constructor runs reset(), so the table is filled before of() or at() can be called.
 */
#include "config/model/ElementKindDefaults.h"

namespace quintor {

void TElementKindDefaults::reset() {
    struct Row {
        char kind;
        int inner;
        TColor headColor;
        TColor valueColor;
        TColor barColor;
    };
    // The rows stand in the order of Kinds, because at(i) goes by position; a new kind needs a row
    // here, a letter in Kinds and a higher KindCount.
    static constexpr Row rows[] = {
        {'P', 1, clBlack, clBlack, 0},       {'Q', 2, clBlue, clWhite, clBlue},
        {'G', 1, clBlack, clBlack, clBlue},  {'R', 1, clBlack, clBlack, clAqua},
        {'D', 1, clBlack, clBlack, clBtnFace}, {'J', 1, clBlack, clBlack, clBtnFace},
        {'X', 1, clBlack, clWhite, clBlue},  {'B', 0, clBlack, clBlack, 0},
    };
    const auto font = [](TColor color) {
        return TFontInfo{QStringLiteral("MS Sans Serif"), 8, color, 1};
    };
    for (int i = 0; i < KindCount; ++i) {
        const Row& row = rows[i];
        // A fresh entry per pass, so a later reset() also puts flags such as NoHeadline back to
        // false.
        ElementKindDefault d;
        d.Kind = QChar(row.kind);
        d.Panel = TPanelInfo{clBtnFace, row.inner, 0, 1, 0, false};
        d.FontHead = font(row.headColor);
        d.FontVal = font(row.valueColor);
        d.Width = 220;
        d.Height = 50;
        d.BarColor = row.barColor;
        if (row.kind == 'B') {
            d.Width = 120;
            d.Height = 40;
        }
        kinds_[static_cast<size_t>(i)] = d;
    }
}

ElementKindDefault* TElementKindDefaults::of(QChar kind) {
    for (auto& d : kinds_)
        if (d.Kind == kind)
            return &d;
    return nullptr;
}

const ElementKindDefault* TElementKindDefaults::of(QChar kind) const {
    return const_cast<TElementKindDefaults*>(this)->of(kind);
}

} // namespace quintor
