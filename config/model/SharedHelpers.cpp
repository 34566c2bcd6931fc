/*
 * Converts between the coded forms a project holds and the forms a user reads or types. The
 * functions keep no state of their own; NormalizeIP may show a message, and CountFHZInterfaces
 * rewrites two counters of the model. The FS20 functions form two opposite chains, from
 * hexadecimal through plain digits to grouped text and back, so a change to the grouping has to be
 * made in both directions.
 */
#include "config/model/SharedHelpers.h"

#include "common/NumberParse.h"
#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/ModelTexts.h"

namespace quintor {

using namespace Qt::StringLiterals;

FontStyles ByteToFontStyles(std::uint8_t value) {
    return FontStyles{static_cast<std::uint8_t>(value & 0x0F)};
}

std::uint8_t FontStylesToByte(FontStyles styles) {
    return static_cast<std::uint8_t>(styles.bits & 0x0F);
}

BevelKind BevelIdxToBevel(int index) {
    switch (index) {
    case 0:
        return BevelKind::Lowered;
    case 2:
        return BevelKind::Raised;
    case 3:
        return BevelKind::Space;
    default:
        return BevelKind::None;
    }
}

void DefaultValueRange(int valCode, double& minimum, double& maximum) {
    // The cast lets a code held as a negative 16-bit number match too: -25436 becomes 40100. Codes
    // above 40000 carry their own maximum, so 40100 gives 0 to 100, while 40000 itself changes
    // nothing.
    const auto code = static_cast<std::uint16_t>(valCode);
    const auto set = [&](double lo, double hi) {
        minimum = lo;
        maximum = hi;
    };
    switch (code) {
    case 151:
        set(-20, 70);
        return;
    case 152:
    case 153:
        set(0, 100);
        return;
    case 154:
        set(0, 120);
        return;
    case 155:
        set(0, 10);
        return;
    case 156:
        set(0, 360);
        return;
    case 161:
        set(0, 255);
        return;
    case 180:
    case 195:
        set(0, 100);
        return;
    default:
        if (code > 40000)
            set(0, code - 40000);
    }
}

namespace {
// Every non-overlapping from replaced by to, left to right.
QString replaceAll(QString text, const QString& from, const QString& to) {
    return text.replace(from, to);
}
} // namespace

QString NormalizeIP(const QString& text, UserPrompts& prompts) {
    // One pass takes a single zero from each part after a dot, so ".001" needs both passes to
    // become ".1".
    QString ip = replaceAll(replaceAll(text, u".0"_s, u"."_s), u".0"_s, u"."_s);
    // Matches do not overlap: three dots in a row become ".0.." in the first pass and ".0.0." only
    // in the second.
    ip = replaceAll(replaceAll(ip, u".."_s, u".0."_s), u".."_s, u".0."_s);
    if (ip.startsWith(u"http://"_s))
        ip = ip.mid(7);
    if (ip.contains(u':') || ip.contains(u"//"_s))
        prompts.showMessage(MessageKind::Error, ModelTexts::invalidIp());
    if (ip.endsWith(u'.'))
        ip += u'0';
    return ip;
}

QString SafeText(const QString& text) {
    QString out = text;
    out.replace(u'"', QChar(0x00B4));
    out = out.trimmed();
    out.replace(u'&', u' ');
    return out;
}

void CountFHZInterfaces(ProjectModel& m) {
    m.FHZ2000Count = 0;
    m.FHZ1xxxCount = 0;
    for (int i = 0; i < m.FHZInterfList.count(); ++i) {
        const THdwInterface* hif = m.FHZInterfList.object(i);
        if (!hif)
            continue;
        if (hif->IType <= ITypeFHZ2000)
            ++m.FHZ2000Count;
        else
            ++m.FHZ1xxxCount;
    }
}

namespace {

// The text's value in radix 16 (each character counted as RadixToInt does: below
// ':' by its digit, others by code - 55), wide enough for any FS20 text.
std::uint64_t hexValue(const QString& text) {
    std::uint64_t value = 0;
    for (QChar c : text.toUpper()) {
        value = value * 16 + RadixDigitValue(c.unicode(), true);
    }
    return value;
}

} // namespace

QString HexToFS20Code(const QString& hex) {
    std::uint64_t value = hexValue(hex);
    QString digits;
    // The body runs at least once, so 0 still yields a digit. "1B" is 27, whose remainders 3, 2, 1
    // give "234", filled up to "111111111234".
    do {
        digits.prepend(QChar(u'1' + int(value % 4)));
        value /= 4;
    } while (value != 0);
    while (digits.size() < 12)
        digits.prepend(u'1');
    return digits;
}

QString FS20CodeToHex(const QString& code) {
    std::uint64_t value = 0;
    for (QChar c : code) {
        // A character below '1', a blank included, counts as 0 but still takes a place, so grouped
        // text must pass through UnformatFS20Adr first.
        const int digit = c.unicode() - u'1';
        value = value * 4 + std::uint64_t(digit < 0 ? 0 : digit);
    }
    return LeadingZeros(QString::number(value, 16).toUpper(), 6);
}

QString FormatFS20Code(const QString& code) {
    return code.left(4) + u' ' + code.mid(4, 4) + u" - "_s + code.mid(8, 4);
}

// Cuts purely by position, skipping index 4 and indexes 9 to 11, and so depends on the exact
// layout FormatFS20Code writes.
QString UnformatFS20Adr(const QString& shown) {
    return shown.mid(0, 4) + shown.mid(5, 4) + shown.mid(12, 4);
}

QString HexToFS20Adr(const QString& hex) {
    return FormatFS20Code(HexToFS20Code(hex));
}

QString FS20AdrToHex(const QString& shown) {
    return FS20CodeToHex(UnformatFS20Adr(shown));
}

QString HexToFHTAdr(const QString& hex) {
    // A pair above hexadecimal 63 needs three decimal digits (FF gives 255), and FHTAdrToHex
    // answers the longer text with an empty one.
    auto pair = [](const QString& part) { return LeadingZeros(QString::number(RadixToInt(part, 16)), 2); };
    return pair(hex.left(2)) + pair(hex.mid(2, 2));
}

QString FHTAdrToHex(const QString& code) {
    if (code.size() != 4) return QString();
    for (QChar c : code)
        if (c < u'0' || c > u'9') return QString();
    auto pair = [](const QString& part) {
        return LeadingZeros(QString::number(ParseIntText(part).value_or(0), 16).toUpper(), 2);
    };
    return pair(code.left(2)) + pair(code.mid(2, 2));
}

} // namespace quintor
