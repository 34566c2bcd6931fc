/*
 * A time field whose mode decides which rules of the shared table apply. Init() must run before
 * the field checks anything, as it sets the mask, the mode and the connection. A typed text is
 * corrected in place, and AktError remembers that a correction was reported until the next change
 * or MaskEditExit() clears it. CheckInp() judges the text on its own and changes nothing.
 */
#include "controls/ClockInpE.h"

#include "common/qt/QtNumbers.h"
#include "controls/ClockRules.h"
#include "controls/MaskedText.h"

namespace {
const QString kEmpty = QStringLiteral("  :  :  ");

// A part of whole digits (leading blanks allowed), or -1.
int partValue(const QString& text, int position, int length) {
    QString part = text.mid(position - 1, length);
    while (part.startsWith(u' '))
        part.remove(0, 1);
    if (part.isEmpty()) return -1;
    for (QChar c : part)
        if (c < u'0' || c > u'9') return -1;
    return ParseIntText(part).value_or(-1);
}
} // namespace

TClockInpE::TClockInpE(QWidget* parent) : QLineEdit(parent) {}

void TClockInpE::Init(short inputId, unsigned char mode) {
    InpID = inputId;
    // A mask set beforehand is kept, such as the one for sun times; the leading > turns typed
    // letters into capitals, which the test for S relies on.
    if (inputMask().isEmpty())
        setInputMask(QStringLiteral(">99:99:99; "));
    else if (!inputMask().startsWith(u'>'))
        setInputMask(u'>' + inputMask());
    // Init() may be called again; a second connection would run the check twice for one change.
    if (!wired_) {
        connect(this, &QLineEdit::textChanged, this, [this] { MaskEditChange(); });
        wired_ = true;
    }
    AktError = false;
    Sec5 = (mode & kSec5) != 0;
    OnlyClock = (mode & kOnlyClock) != 0;
    TimeVal = (mode & kTimeVal) != 0;
}

void TClockInpE::MaskEditChange() {
    using namespace MaskedText;
    // The first change after a reported correction takes the report back.
    if (AktError) {
        AktError = false;
        emit inputError(InpID, 0);
    }
    if (read(*this) == kEmpty || at(read(*this), 1) == u'S') return;
    bool corrected = false;
    int caret = cursorPosition();
    auto apply = [&](int position, QChar c, int newCaret) {
        setText(with(read(*this), position, c));
        caret = newCaret;
        setCursorPosition(caret);
        corrected = true;
    };
    // A sun-time reference was let through above.
    const unsigned sets = (OnlyClock ? ClockHours : 0u) | (OnlyClock || TimeVal ? ClockMinSec : 0u) |
                          (Sec5 ? ClockFive : 0u);
    for (const ClockRule& rule : ClockRules())
        if ((rule.set & sets) && rule.impossible(read(*this))) apply(rule.position, rule.to, rule.caret);
    if (corrected) {
        // A length of 8 reaches the end of the text from any caret, so typing goes on over the
        // rest.
        setSelection(caret, 8);
        // Set after the loop, because setText() in apply enters this method again and would clear
        // it.
        AktError = true;
        emit inputError(InpID, 1);
    }
}

void TClockInpE::MaskEditExit() {
    if (!AktError) return;
    AktError = false;
    emit inputError(InpID, 0);
}

int TClockInpE::CheckInp() const {
    const QString text = MaskedText::read(*this);
    if (text == kEmpty) return 0;
    bool fails = false;
    if (Sec5) {
        const QChar last = MaskedText::at(text, 8);
        if (last.isDigit() && last > u'5') fails = true;
    }
    if (OnlyClock || TimeVal) {
        const int minutes = partValue(text, 4, 2);
        const int seconds = partValue(text, 7, 2);
        if (minutes < 0 || minutes > 59)
            fails = true;
        else if (seconds < 0 || seconds > 55)
            fails = true;
    }
    if (OnlyClock) {
        // Checked for a time of day alone: "27:10:00" fails there but passes as a duration.
        const int hours = partValue(text, 1, 2);
        if (hours < 0 || hours > 23) fails = true;
    }
    return fails ? -1 : 0;
}
