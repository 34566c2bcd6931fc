#include "config/model/SharedHelpers.h"

#include "common/qt/TextFields.h"
#include "config/model/ModelTexts.h"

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
    QString ip = replaceAll(replaceAll(text, u".0"_s, u"."_s), u".0"_s, u"."_s);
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

QString HexToFS20Adr(const QString& hex) {
    const auto value = static_cast<std::uint32_t>(RadixToInt(hex, 16));
    QString digits = LeadingZeros(Int64ToRadix(value, 4), 12);
    for (QChar& c : digits)
        c = QChar(c.unicode() + 1);
    return digits.left(4) + u' ' + digits.mid(4, 4) + u" - "_s + digits.mid(8);
}
