/*
 * Turns an object's flags and bit masks into German lines, joins its view names and rewrites
 * hexadecimal addresses into the form that suits the module number. The functions only read the
 * model and share no state, so they can be called in any order. Module numbers outside the handled
 * ranges print the address as stored.
 */
#include "config/model/PrintoutTexts.h"

#include "common/qt/QtNumbers.h"
#include "common/qt/TextFields.h"
#include "config/model/SharedHelpers.h"

namespace quintor {

QStringList ObjectDefinitionLines(const TPSObj& o) {
    QStringList lines;
    auto add = [&](bool on, const char16_t* text) {
        if (on) lines.append(QString::fromUtf16(text));
    };
    add(o.NotActive, u"Deaktiviert beim Start");
    add(o.Unvisible, u"Unsichtbar beim Start");
    add(o.ExecEvent & 4, u"Ausführung bei Bildschirmeingabe");
    add(o.ExecEvent & 1, u"Ausführung bei Empfang von Hardware");
    add(o.ExecEvent & 2, u"Ausführung bei Änderung");
    const unsigned t = o.ExecTime;
    // Compares the whole mask, while the lines below test single bits: 1 gives this line and
    // "läuft permanent", 0x10 gives only the every-second line.
    add(t == 1, u"nicht zeitgesteuert aktiviert");
    add(t & 1, u"läuft permanent");
    add(t & 2, u"10 x in der Sekunde");
    add(t & 4, u"4 x in der Sekunde");
    add(t & 8, u"2 x in der Sekunde");
    add(t & 0x10, u"wird jede Sekunde aktiviert");
    add(t & 0x20, u"wird alle 5 Sekunden aktiviert");
    add(t & 0x40, u"wird alle 10 Sekunden aktiviert");
    add(t & 0x80, u"wird alle 30 Sekunden aktiviert");
    add(t & 0x100, u"wird jede Minute aktiviert");
    add(t & 0x200, u"wird alle 5 Minuten aktiviert");
    add(t & 0x400, u"wird alle 10 Minuten aktiviert");
    add(t & 0x800, u"wird alle 30 Minuten aktiviert");
    add(t & 0x1000, u"wird jede volle Stunde aktiviert");
    add(t & 0x4000, u"wird täglich um 24:00:00 Uhr aktiviert");
    add(o.DoBeep, u"Ton beim Umschalten");
    add(o.VoiceControl, u"In Aktionsmenü aktiviert");
    if (!o.VoiceComand.isEmpty())
        lines.append(QStringLiteral("Text für Aktionsmenü (Sprachsteuerung): ") + o.VoiceComand);
    add(o.Stretch, u"Grössenanpassung Bitmap aktiviert");
    return lines;
}

QString ObjectViewNames(const TPSObj& obj) {
    QStringList names;
    for (const TPlan& p : obj.Plan)
        names.append(p.Name);
    return names.join(QStringLiteral(", "));
}

QString ModuleAddressText(const TPSModul& m) {
    const TDevice* first = m.DeviceList.isEmpty() ? nullptr : m.DeviceList.first().get();
    const QString adr = first ? first->AdrS : QString();
    // Only the part after the first colon is converted: of "AB:1234" that is "1234". Without a
    // colon the whole address is used.
    if (m.ModID >= 2000 && m.ModID <= 2699) {
        const int colon = adr.indexOf(u':');
        return HexToFS20Adr(colon < 0 ? adr : adr.mid(colon + 1, 32));
    }
    if (m.ModID >= 2700 && m.ModID <= 2749) {
        const auto v = ParseHexText(adr);
        return v ? QString::number(*v) : adr;
    }
    if (m.ModID >= 2800 && m.ModID <= 2820) {
        // The two halves of the four digits are read as separate hex numbers and their decimal
        // forms joined: "0A1F" gives 10 and 31, so "1031". If either half is unreadable, the
        // address stays as stored.
        const QString f = LeadingZeros(GetCharField(2, adr, u':'), 4);
        const auto hi = ParseHexText(f.left(2));
        const auto lo = ParseHexText(f.right(2));
        return hi && lo ? QString::number(*hi) + QString::number(*lo) : adr;
    }
    return adr;
}

QString ChannelAddressText(const TPSModul& m, const TDevice& d) {
    // Unlike ModuleAddressText, this converts the address whole, without cutting at a colon.
    if (m.ModID < 2000 || m.ModID >= 2700) return d.AdrS;
    return HexToFS20Adr(d.AdrS);
}

} // namespace quintor
