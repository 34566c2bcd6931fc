/*
 * Respells German text that starts with '*' so that it can be spoken, and returns other text
 * unchanged. MakeSpeakable first applies the letter table, then replaces runs of digits with the
 * result of NumberWords. That splits off the part from the comma on, names thousands and hundreds,
 * and leaves the last two digits to TensWords. Digits that get no number word of their own are
 * collected in fraction and spoken one by one.
 */
#include "client/model/SpeakableText.h"

#include "common/qt/QtNumbers.h"

#include <array>
#include <utility>

namespace lumara {

namespace {

// The order matters, as each pair works on the result of those before it. "zu" becomes "tsu" and
// then "tsoo"; with the t pair after the z pair, the new t would turn into "dt" as well.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 21> kRespellings{{
    {u"t", u"dt"},     {u"a", u"aah"},    {u"ei", u"ay"},   {u"e", u"eh"},   {u"g", u"gg"},
    {u"ie", u"ee"},    {u"i", u"ee"},     {u"z", u"ts"},    {u"u", u"oo"},   {u"ss", u"sz"},
    {u"tsch", u"ch"},  {u"sch", u"sh"},   {u"w", u"v"},     {u"ag", u"ack"}, {u"aoo", u"au"},
    {u"eu", u"oy"},    {u"oe", u"eu"},    {u"ö", u"eeu"},   {u"ä", u"eh"},   {u"eh ", u"eheh "},
    {u"-", u"meenoz "},
}};

constexpr std::array<const char16_t*, 10> kFractionDigits{u"nool  ",  u"ayns  ",    u"zwai  ",   u"drey  ",
                                                          u"feeer  ", u"fuenfff  ", u"zacs  ",   u"zeeben  ",
                                                          u"aactt  ", u"neunn  "};

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The words of a one- or two-digit rest; false when it cannot be read.
bool TensWords(const QString& r, QString& words, QString& fraction) {
    // A single digit goes in front of the fraction, so "5,7" is spoken digit by digit with "koma"
    // between.
    if (r.size() < 2) {
        fraction = r + fraction;
        return true;
    }
    if (!IsAsciiDigit(r[0]) || !IsAsciiDigit(r[1])) return false;
    const int n = ParseIntText(r).value_or(0);
    if (r[0] == u'0') { // a 0 in the tens place: the ones digit alone
        if (r[1] != u'0') fraction = r.mid(1) + fraction;
    } else if (n == 10) {
        words += QStringLiteral("zzehn");
    } else if (n == 11) {
        words += QStringLiteral("alf");
    } else if (n == 12) {
        words += QStringLiteral("zzweulf");
    } else if (n == 17) {
        words += QStringLiteral("zeebtzzehehnn");
    } else if (n < 20) {
        words += DigitWord(r[1]) + QStringLiteral(" tzzehehnn");
    } else {
        // German names the ones before the tens: 42 gives the words for 2, "uhntt", 4 and "szeek".
        if (r[1] != u'0') words += DigitWord(r[1]) + QStringLiteral(" uhntt ");
        if (r[0] == u'2')
            words += QStringLiteral(" zvahnntzzeeg");
        else
            words += DigitWord(r[0]) + QStringLiteral(" szeek");
    }
    return true;
}

} // namespace

QString DigitWord(QChar digit) {
    static const char16_t* const words[] = {u"",      u"ayn",    u"zwai",    u"drey",  u"feeer",
                                            u"fuennfff", u"zacs", u"zeeben", u"aactt", u"neun"};
    return IsAsciiDigit(digit) ? QString::fromUtf16(words[digit.unicode() - u'0']) : QString();
}

QString NumberWords(const QString& number) {
    QString integer = number, fraction;
    const int comma = static_cast<int>(number.indexOf(u','));
    if (comma >= 0) {
        integer = number.left(comma);
        fraction = number.mid(comma);
    }
    QString words;
    // Numbers of more than four digits get no thousands or hundreds words; their digits are spoken
    // singly.
    if (integer.size() > 4) {
        fraction = integer + u' ' + fraction;
    } else {
        for (QChar c : integer)
            if (!IsAsciiDigit(c)) return QStringLiteral("Fala");
        // 2105 gives "zwai tauzend ", then "ayn hoonderd " from 105; the rest "05" puts its 5 into
        // fraction.
        if (integer.size() == 4) {
            if (integer[0] != u'0') words = DigitWord(integer[0]) + QStringLiteral(" tauzend ");
            integer.remove(0, 1);
        }
        if (integer.size() > 2) {
            if (integer[0] != u'0') words += DigitWord(integer[0]) + QStringLiteral(" hoonderd "); // a 0 there says nothing
            integer.remove(0, 1);
        }
        if (!TensWords(integer, words, fraction)) return QStringLiteral("Fala");
    }
    // The inserted words contain no digits, so later passes cannot change them.
    fraction.replace(u',', QStringLiteral("koma  "));
    for (int d = 0; d < 10; ++d)
        fraction.replace(QChar(u'0' + d), QString::fromUtf16(kFractionDigits[static_cast<std::size_t>(d)]));
    return words + u' ' + fraction;
}

QString MakeSpeakable(const QString& text) {
    if (!text.startsWith(u'*')) return text;
    QString t = text.mid(1, 1023);
    // This must come before the numbers, or the words from NumberWords would be respelled too.
    for (const auto& [letters, replacement] : kRespellings)
        t.replace(QString::fromUtf16(letters), QString::fromUtf16(replacement), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < t.size();) {
        if (!IsAsciiDigit(t[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < t.size() && (IsAsciiDigit(t[end]) || t[end] == u','))
            ++end;
        const QString run = t.mid(i, end - i);
        const QString words = NumberWords(run);
        t.replace(run, words, Qt::CaseInsensitive);
        // Continues behind the inserted words, whose length differs from that of the run.
        i += words.size();
    }
    return t;
}

} // namespace lumara
