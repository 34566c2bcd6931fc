/*
 * Edits device addresses through an input mask and holds FS20 input to the digits 1 to 4. Init()
 * picks the mask and the mode flags; places() derives the digit positions from that mask, and
 * Digits() and SetDigits() translate between bare digits and shown text. MaskEditChange() repairs
 * while typing, and MaskEditExit() and CheckInp() judge the result. AktError remembers a reported
 * correction until the next change or the exit check.
 */
#include "controls/ELVSpezInp.h"

#include "controls/Beep.h"

namespace {
// Qt masks: '0' an optional digit; the blanks and " - " are literals.
const char* maskOf(unsigned char mode) {
    switch (mode) {
    case TELVSpezInp::FS20Address:
        return "0000 0000 - 0000;_";
    case TELVSpezInp::HMSAddress:
        return "00000;_";
    case TELVSpezInp::FHTCode:
        return "0000;_";
    case TELVSpezInp::FS20HouseCode:
        return "0000 0000;_";
    default:
        return "";
    }
}
} // namespace

TELVSpezInp::TELVSpezInp(QWidget* parent) : QLineEdit(parent) {}

void TELVSpezInp::Init(short inputId, unsigned char mode) {
    InpID = inputId;
    if (!wired_) {
        connect(this, &QLineEdit::textChanged, this, [this] { MaskEditChange(); });
        wired_ = true;
    }
    // The flags are set before the mask, because a new mask can change the text and so run
    // MaskEditChange().
    AktError = false;
    FS20Adr = mode == FS20Address;
    HMSAdr = mode == HMSAddress;
    FHTAdr = mode == FHTCode;
    FS20Hauscode = mode == FS20HouseCode;
    setInputMask(QString::fromLatin1(maskOf(mode)));
}

// For "0000 0000 - 0000" the places are 0 to 3, 5 to 8 and 12 to 15, so digit index 8 is shown at
// position 12.
QList<int> TELVSpezInp::places() const {
    QList<int> result;
    const QString mask = inputMask().section(u';', 0, 0);
    if (mask.isEmpty()) return result;
    for (int i = 0; i < mask.size(); ++i)
        if (mask.at(i) == u'0' || mask.at(i) == u'9') result << i;
    return result;
}

int TELVSpezInp::shownPosition(int p) const {
    const QList<int> at = places();
    return p >= 0 && p < at.size() ? at.at(p) : p;
}

QString TELVSpezInp::Digits() const {
    const QList<int> at = places();
    if (at.isEmpty()) return text();
    // The displayed text keeps the gaps that text() drops: "12_4" gives "12 4", while "12__" gives
    // "12".
    const QString shown = displayText();
    QString digits;
    for (int pos : at) {
        const QChar c = pos < shown.size() ? shown.at(pos) : QChar(u'_');
        digits += c.isDigit() ? c : QChar(u' ');
    }
    while (digits.endsWith(u' '))
        digits.chop(1);
    return digits;
}

void TELVSpezInp::SetDigits(const QString& digits) {
    const QList<int> at = places();
    if (at.isEmpty()) {
        setText(digits);
        return;
    }
    QString shown = inputMask().section(u';', 0, 0);
    for (int i = 0; i < at.size(); ++i)
        shown[at[i]] = i < digits.size() && digits.at(i).isDigit() ? digits.at(i) : QChar(u'_');
    setText(shown);
}

void TELVSpezInp::MaskEditChange() {
    const QString digits = Digits();
    if (digits.isEmpty()) return;
    if (AktError) {
        AktError = false;
        emit inputError(InpID, 0);
    }
    if (!(FS20Adr || FS20Hauscode)) return;
    // Each pass corrects the first wrong digit; setting the text runs it again.
    int p = -1;
    QChar replacement;
    for (int i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        // A blank sorts below '0', so a gap before a later digit becomes 1 as well.
        if (c <= u'0') {
            replacement = u'1';
        } else if (c > u'4') {
            replacement = u'4';
        } else {
            continue;
        }
        p = i;
        break;
    }
    if (p < 0) return;
    QString fixed = digits;
    fixed[p] = replacement;
    SetDigits(fixed.left(12));
    Beep(BeepKind::Error);
    setSelection(shownPosition(p), 1);
    emit inputError(InpID, 1);
    // Set only after SetDigits(), whose nested pass would otherwise clear the error at once.
    AktError = true;
}

void TELVSpezInp::MaskEditExit() {
    Error = false;
    if (AktError) {
        AktError = false;
        emit inputError(InpID, 0);
    }
    const QString digits = Digits();
    // 0 means no length or digit check, as for HMS addresses and FHT codes. An empty field passes
    // in each mode.
    const int wanted = FS20Adr ? 12 : FS20Hauscode ? 8 : 0;
    if (wanted > 0 && !digits.isEmpty()) {
        if (digits.size() < wanted) Error = true;
        for (QChar c : digits)
            if (c < u'1' || c > u'4') Error = true;
    }
    if (Error) emit inputError(InpID, 1);
}

int TELVSpezInp::CheckInp() const {
    const QString digits = Digits();
    // The mode is not looked at. The '-' can only occur without a mask, where Digits() returns the
    // raw text.
    for (QChar c : digits)
        if ((c < u'1' || c > u'4') && c != u'-') return -1;
    return 0;
}
