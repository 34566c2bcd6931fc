/*
 * Holds the fixed German texts for days and macros and turns two kinds of text, a day choice and a
 * time of day, into numbers. The texts are function-local statics, built at the first call and
 * handed out by reference. DayChoices and WeekdayMask draw on the same strings, so a choice
 * offered by the one is matched by the other even after a text is reworded. The converters report
 * bad input only through their result: 128 for an unknown day, 0 for a malformed time.
 */
#include "common/qt/MacroTables.h"

#include "common/qt/FormatSettings.h"

using namespace Qt::StringLiterals;

const std::array<QString, 7>& DayNames() {
    static const std::array<QString, 7> names = {u"Sonntag"_s,    u"Montag"_s,  u"Dienstag"_s,
                                                 u"Mittwoch"_s,   u"Donnerstag"_s, u"Freitag"_s,
                                                 u"Samstag"_s};
    return names;
}

namespace {
const QString& daily() {
    static const QString text = u"Täglich"_s;
    return text;
}
const QString& workdays() {
    static const QString text = u"Montag-Freitag"_s;
    return text;
}
const QString& weekend() {
    static const QString text = u"Samstag/Sonntag"_s;
    return text;
}
} // namespace

QStringList DayChoices() {
    QStringList list;
    for (const QString& name : DayNames())
        list.append(name);
    list << daily() << workdays() << weekend();
    return list;
}

const std::array<QString, 45>& MakroWords() {
    // The size is part of the type: an entry too many fails to compile, but one too few leaves an
    // empty string at the end without an error.
    static const std::array<QString, 45> words = {
        u" einschalten"_s,
        u" einschalten für \"00:01:00\""_s,
        u" ausschalten"_s,
        u" umschalten"_s,
        u" öffnen"_s,
        u" schliessen"_s,
        u" runterfahren"_s,
        u" rauffahren"_s,
        u"aktivieren("_s,
        u"deaktivieren("_s,
        u"Starte("_s,
        u"Aufrufen("_s,
        u"Startuhr("_s,
        u"sichtbar("_s,
        u"unsichtbar("_s,
        u"verlassen"_s,
        u"erledigt"_s,
        u" eingeschaltet "_s,
        u" ausgeschaltet "_s,
        u" geöffnet "_s,
        u" geschlossen "_s,
        u"wenn "_s,
        u" dann"_s,
        u"sonst"_s,
        u"endewenn"_s,
        u" aktiviert("_s,
        u" geschaltet("_s,
        u" Schaltdauer("_s,
        u" Stoppuhr("_s,
        u" Uhrzeit "_s,
        u" Datum "_s,
        u" Sonnenuntergang "_s,
        u" Sonnenaufgang "_s,
        u" Tag"_s,
        u" Monatstag"_s,
        u" Stunde"_s,
        u" Minute"_s,
        u" Sekunde"_s,
        u"Sprachausgabe("_s,
        u"Anzeigen("_s,
        u"LöscheAnzeige("_s,
        u" entriegeln"_s,
        u" verriegeln"_s,
        u" entriegelt "_s,
        u" verriegelt "_s,
    };
    return words;
}

int WeekdayMask(const QString& day) {
    if (day.trimmed().isEmpty())
        return 0;
    // Only the blank test above trims; from here on the text must match exactly, so "Montag " with
    // a trailing blank ends at 128.
    if (day == daily())
        return 127;
    if (day == weekend())
        return 65;
    if (day == workdays())
        return 62;
    const auto& names = DayNames();
    // Sunday (index 0) gets the highest bit, 1 << 6 = 64, Monday 32, Friday 2 and Saturday 1. The
    // group values are sums of these: 62 = 32+16+8+4+2 and 65 = 64+1.
    for (int i = 0; i < 7; ++i)
        if (day == names[static_cast<size_t>(i)])
            return 1 << (6 - i);
    return 128;
}

namespace {

// Reads 1 or 2 digits at i; -1 when there are none.
int readField(const QString& t, qsizetype& i) {
    int value = 0;
    int digits = 0;
    // Stops after two digits and leaves i on the first character not taken, so "123" yields 12 and
    // the 3 is left for the caller to refuse.
    while (i < t.size() && digits < 2 && t[i] >= u'0' && t[i] <= u'9') {
        value = value * 10 + (t[i].unicode() - u'0');
        ++i;
        ++digits;
    }
    return digits ? value : -1;
}

} // namespace

int TimeToSeconds(const QString& time) {
    const QString t = time.trimmed();
    const QChar sep = ProgFormatSettings().TimeSeparator;
    qsizetype i = 0;
    const int h = readField(t, i);
    int m = 0;
    int s = 0;
    if (h < 0 || h > 23)
        return 0;
    if (i < t.size() && t[i] == sep) {
        ++i;
        m = readField(t, i);
        if (m < 0 || m > 59)
            return 0;
        if (i < t.size() && t[i] == sep) {
            ++i;
            s = readField(t, i);
            if (s < 0 || s > 59)
                return 0;
            if (i < t.size() && t[i] == ProgFormatSettings().DecimalSeparator) {
                ++i;
                int digits = 0;
                while (i < t.size() && digits < 3 && t[i] >= u'0' && t[i] <= u'9') {
                    ++i;
                    ++digits;
                }
                if (digits == 0)
                    return 0;
            }
        }
    }
    // Everything must have been consumed: a third hour digit, a fourth millisecond digit or
    // trailing text makes the whole time 0.
    if (i != t.size())
        return 0;
    // "7:05:09" gives 25200 + 300 + 9 = 25509, with ':' as separator. Midnight also gives 0, so
    // the result does not tell it from a malformed text.
    return h * 3600 + m * 60 + s;
}
