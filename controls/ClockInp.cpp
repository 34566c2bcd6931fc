/*
 * Corrects a typed time against the shared rule table. A text change runs the rules in order, and
 * each correction writes the text back, which starts the same check again from inside. The caret
 * then marks the corrected place and a plain beep sounds.
 */
#include "controls/ClockInp.h"

#include "common/qt/QtNumbers.h"
#include "controls/Beep.h"
#include "controls/ClockRules.h"
#include "controls/MaskedText.h"

namespace {
const QString kEmpty = QStringLiteral("  :  :  ");

// The number of a 1-based part of the text, or -1 when it is no number.
int partValue(const QString& text, int position, int length) {
    return ParseIntText(text.mid(position - 1, length)).value_or(-1);
}
} // namespace

TClockInp::TClockInp(QWidget* parent) : QLineEdit(parent) {
    // Digits only, with a blank for each place not typed yet; kEmpty must match this form.
    setInputMask(QStringLiteral(">99:99:99; "));
    connect(this, &QLineEdit::textChanged, this, [this] { MaskEditChange(); });
}

void TClockInp::MaskEditEnter() {}

void TClockInp::MaskEditChange() {
    using namespace MaskedText;
    if (read(*this) == kEmpty) return;
    bool corrected = false;
    int caret = cursorPosition();
    auto apply = [&](int position, QChar c, int newCaret) {
        setText(with(read(*this), position, c));
        caret = newCaret;
        // setText() moves the caret to the end, so it is put back.
        setCursorPosition(caret);
        corrected = true;
    };
    // Every rule: a time of day with seconds in fives, or a sun-time reference.
    for (const ClockRule& rule : ClockRules())
        if (rule.impossible(read(*this))) apply(rule.position, rule.to, rule.caret);
    if (corrected) {
        Beep(BeepKind::Plain);
        // Selecting the corrected character lets the next key replace it.
        setSelection(caret, 1);
    }
}

void TClockInp::xMaskEditExit() {
    const QString text = MaskedText::read(*this);
    // An empty field and a bare sun-time reference pass without a beep.
    if (text == kEmpty || text == QLatin1String("SA:  :  ") || text == QLatin1String("SU:  :  ")) return;
    const int hours = partValue(text, 1, 2);
    const int minutes = partValue(text, 4, 2);
    const int tens = partValue(text, 7, 1);
    if (hours < 0 || minutes < 0 || tens < 0 || partValue(text, 7, 2) < 0 || hours > 23 || minutes >= 60 ||
        tens > 5)
        Beep(BeepKind::Error);
}
