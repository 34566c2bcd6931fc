/*
 * Filters typed text by a numbered character mode and a maximum length. The static functions hold
 * the rules: some modes judge the first character separately, and OtherAllowed() judges the rest.
 * EditChange() runs on each text change and makes one repair per pass; the repair changes the text
 * and so starts the next pass, until nothing is left to correct. CheckInp() applies part of the
 * same rules once more before the text is taken.
 */
#include "controls/ExtInpEdt.h"

#include "controls/Beep.h"

namespace {
bool isLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isUmlaut(QChar c) {
    switch (c.unicode()) {
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xE4:
    case 0xF6:
    case 0xFC:
        return true;
    default:
        return false;
    }
}
constexpr char16_t kSharpS = 0xDF;
// Every character from 'a' to 0xFF.
bool fromSmallA(QChar c) {
    // A range and not a letter test, so characters such as '{' and '~' pass too.
    return c.unicode() >= u'a' && c.unicode() <= 0xFF;
}
} // namespace

TExtInpEdt::TExtInpEdt(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { EditChange(); });
}

void TExtInpEdt::Init(short inputId, short cnt, int aMode, int) {
    Mode = aMode;
    // A count of 0 or less means no limit. Text already in the field is not checked against the
    // new mode until it changes or CheckInp() runs.
    maxcnt = cnt;
    InpID = inputId;
}

// These must be the modes with a case of their own in FirstAllowed(); for them the search for
// wrong characters starts at index 1.
bool TExtInpEdt::HasFirstRule(int mode) {
    return mode == 1 || mode == 4 || mode == 5 || mode == 7 || mode == 10 || mode == 12;
}

// In modes 2 and 3 digits are allowed further on, so this is what keeps them from the first place.
bool TExtInpEdt::RemovesLeadingDigit(int mode) {
    return mode >= 1 && mode <= 5;
}

bool TExtInpEdt::FirstAllowed(int mode, QChar c) {
    switch (mode) {
    case 1:
    case 4:
    case 5:
    case 10:
        return isLetter(c);
    case 7:
        return c == u' ' || isLetter(c) || isUmlaut(c);
    case 12:
        return isLetter(c) || isUmlaut(c);
    default:
        return true;
    }
}

bool TExtInpEdt::OtherAllowed(int mode, QChar c) {
    switch (mode) {
    case 1:
        return c == u' ' || isDigit(c) || isLetter(c);
    case 2:
        return isDigit(c) || isLetter(c) || isUmlaut(c) || c == QChar(kSharpS);
    case 3:
    case 13:
        return isDigit(c) || isLetter(c);
    case 4:
        return c == u' ' || isDigit(c) || (c >= u'A' && c <= u'Z') || c == u'_' || fromSmallA(c);
    case 5:
        return c == u' ' || c == u'-' || isDigit(c) || (c >= u'A' && c <= u'Z') || c == u'_' || fromSmallA(c);
    case 6:
        return c == u'-' || isDigit(c);
    case 7:
        return c == u' ' || isDigit(c) || isLetter(c) || c == u'_' || isUmlaut(c) || c == QChar(kSharpS);
    case 9:
        return c == u',' || c == u'-' || c == u'.' || isDigit(c);
    case 10:
        return isDigit(c) || isLetter(c) || c == u'_';
    case 11:
        return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    case 12:
        return isDigit(c) || isLetter(c) || c == u'_' || isUmlaut(c);
    case 45:
        return isDigit(c) || c == u':' || (c >= u'A' && c <= u'Z');
    default:
        // Modes without a case, such as 0 and 8, admit any character.
        return true;
    }
}

void TExtInpEdt::report(int state) {
    emit inputError(InpID, state);
}

void TExtInpEdt::removeAt(int index, int caret, bool setError) {
    QString t = text();
    t.remove(index, 1);
    // This runs EditChange() again before it returns. The caret is set afterwards because
    // setText() moves it to the end, and AktError afterwards because the nested pass would clear
    // it.
    setText(t);
    if (caret >= 0) setCursorPosition(caret);
    if (setError) AktError = true;
}

int TExtInpEdt::firstOffending(const QString& t, int start, int mode) const {
    for (int i = start; i < t.size(); ++i)
        if (!OtherAllowed(mode, t[i])) return i;
    return -1;
}

void TExtInpEdt::EditChange() {
    // Cleared at once, so that the change a repair causes reports nothing twice.
    if (AktError) {
        AktError = false;
        report(0);
    }
    QString t = text();
    // The length comes first, so the nested pass checks the characters of the shortened text: with
    // a limit of 5, "abcdef" becomes "abcde".
    if (maxcnt > 0 && t.size() > maxcnt) {
        report(2);
        Beep(BeepKind::Error);
        setText(t.left(maxcnt));
        setCursorPosition(maxcnt);
        AktError = true;
        return;
    }
    if (t.isEmpty()) return;
    if (RemovesLeadingDigit(Mode) && isDigit(t[0])) {
        const int caret = cursorPosition();
        setText(t.mid(1));
        // One character left of the caret is gone, so the caret moves back by one and stays at the
        // same spot in the text.
        setCursorPosition(qMax(0, caret - 1));
        Beep(BeepKind::Error);
        report(1);
        return;
    }
    if (HasFirstRule(Mode) && !FirstAllowed(Mode, t[0])) {
        Beep(BeepKind::Error);
        report(1);
        removeAt(0, 0, true);
        return;
    }
    if (Mode == 45 && t != t.toUpper()) {
        // The upper-case text is checked by the change it causes.
        const int caret = cursorPosition();
        setText(t.toUpper());
        setCursorPosition(caret);
        return;
    }
    // In mode 3 "a#b$" loses '#' in this pass and '$' in the nested one, which leaves "ab".
    const int bad = firstOffending(t, HasFirstRule(Mode) ? 1 : 0, Mode);
    if (bad >= 0) {
        Beep(BeepKind::Error);
        report(1);
        removeAt(bad, bad, true);
    }
}

bool TExtInpEdt::CheckInp() {
    const QString t = text();
    if (t.isEmpty()) return true;
    switch (Mode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 13:
    case 45:
        break;
    default:
        // The remaining modes accept the text without a check here.
        return true;
    }
    if (Mode == 1 && !isLetter(t[0])) {
        // The signal is blocked, so this removal causes no EditChange(), beep or report; it is the
        // one case that returns false. The other repairs below return true.
        const QSignalBlocker quiet(this);
        setText(t.mid(1));
        return false;
    }
    if ((Mode == 4 || Mode == 5 || Mode == 10) && !isLetter(t[0])) {
        Beep(BeepKind::Error);
        report(1);
        removeAt(0, 0, true);
        return true;
    }
    const QString now = text();
    const int bad = firstOffending(now, HasFirstRule(Mode) ? 1 : 0, Mode);
    if (bad >= 0) {
        Beep(BeepKind::Error);
        report(1);
        removeAt(bad, bad, true);
    }
    return true;
}
