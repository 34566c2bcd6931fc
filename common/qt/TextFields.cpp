/*
 * Cuts, replaces and counts fields in separated texts, pads and strips texts, and converts numbers
 * to and from a radix. The quote-aware operations share one scan, whose 1-based result p is also
 * the 0-based index of the character after the hit: left(p - 1) is the text before the separator
 * and mid(p) the text after it. The -1 for no hit has to be handled before such arithmetic.
 */
#include "common/qt/TextFields.h"

#include "common/NumberParse.h"

using namespace Qt::StringLiterals;

namespace {

bool isBlankOrControl(QChar c) {
    return c.unicode() <= u' ';
}

// Quotes are counted from start on, not from the beginning of the text, so start is taken to lie
// outside quotes. In a;"b;c";d a search for ';' from 3 gives 8. A quote that is never closed hides
// all separators after it.
int posNoQuotes(QChar c, QStringView text, int start) {
    if (start < 1)
        start = 1;
    const bool track = text.size() > 2;
    bool inQuotes = false;
    for (qsizetype i = start - 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        // The hit is tested before the quote state changes, so '"' itself can be searched for.
        if (ch == c && !inQuotes)
            return static_cast<int>(i + 1);
        if (track && ch == u'"')
            inQuotes = !inQuotes;
    }
    return -1;
}

} // namespace

int PosNoQuotes(QChar c, const QString& text, int start) {
    return posNoQuotes(c, text, start);
}

// Both parts are cleared before text is read, so text must not be the same object as left or
// right.
bool SplitAt(const QString& text, QChar c, QString& left, QString& right) {
    left.clear();
    right.clear();
    const qsizetype p = text.indexOf(c);
    if (p < 0)
        return false;
    left = text.left(p);
    right = text.mid(p + 1);
    return true;
}

// Views of the line: a file reader calls this for every line.
bool GetKeyValue(QStringView key, QString& line) {
    const qsizetype p = line.indexOf(u'=');
    if (p < 0)
        return false;
    QStringView left = QStringView(line).left(p);
    while (!left.isEmpty() && isBlankOrControl(left.front()))
        left = left.mid(1);
    if (left != key)
        return false;
    QStringView value = QStringView(line).mid(p + 1);
    while (!value.isEmpty() && isBlankOrControl(value.back()))
        value.chop(1);
    // value is a view into line, so it is copied out with toString before line gets its new text.
    // Blanks right after the '=' are kept.
    if (value == u";")
        line.clear();
    else
        line = value.toString();
    return true;
}

// Views of the list: a file reader calls this for every field of a line.
QString GetCharField(int n, const QString& list, QChar separator) {
    if (n <= 1) {
        const int p = posNoQuotes(separator, list, 1);
        return p < 0 ? list : list.left(p - 1);
    }
    QStringView rest = list;
    // Each round drops one field and its separator: for n = 3, "a;b;c" becomes "b;c" and then "c".
    // Running out of separators means the field is missing.
    for (int k = 1; k < n; ++k) {
        const int p = posNoQuotes(separator, rest, 1);
        if (p < 0)
            return {};
        rest = rest.mid(p);
    }
    if (rest.startsWith(separator))
        return {};
    const int p = posNoQuotes(separator, rest, 1);
    return (p < 0 ? rest : rest.left(p - 1)).toString();
}

QString GetDelimField(int n, const QString& list, QChar separator) {
    return GetCharField(n, list, separator);
}

QString GetSepField(int n, const QString& list) {
    return GetCharField(n, list, u';');
}

QString SepFieldRest(const QString& list) {
    const int p = PosNoQuotes(u';', list, 1);
    return p < 0 ? QString() : list.mid(p);
}

// A loop that pops until list is empty ends only if the last field has its ';' too: "a;b" gives
// "a", and then "b" stays in list.
void PopSepField(QString& list, QString& field) {
    const int p = PosNoQuotes(u';', list, 1);
    if (p < 0) {
        field.clear();
        return;
    }
    field = list.left(p - 1);
    list = list.mid(p);
}

QString SetSepField(int n, const QString& value, const QString& list) {
    if (n < 1)
        return list;
    // For n = 1 this stays -1, and left(before + 1) is then empty.
    qsizetype before = -1; // index of the (n-1)-th ';'
    qsizetype at = -1;     // index of the n-th ';'
    int seen = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] != u';')
            continue;
        ++seen;
        if (seen == n - 1)
            before = i;
        if (seen == n) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return list;
    // For n = 2 in "a;b;c" before is 1 and at is 3: "a;" + value + ";c".
    return list.left(before + 1) + value + list.mid(at);
}

int SepFieldCount(const QString& text) {
    bool blank = true;
    for (QChar c : text)
        if (!isBlankOrControl(c)) {
            blank = false;
            break;
        }
    if (blank)
        return 0;
    // The last character is left out so that a closing ';' opens no further field: "a;b" and
    // "a;b;" both give 2. The text is not empty here, as the blank test has caught that.
    return 1 + static_cast<int>(QStringView(text).left(text.size() - 1).count(u';'));
}

QString GetKeyField(const QString& key, const QString& list) {
    return GetKeyField(QStringView(key), QStringView(list));
}

// The first key at the list's start or after a ';', found without building ";key" and ";list".
QString GetKeyField(QStringView key, QStringView list) {
    qsizetype found = 0;
    // A hit in the middle of an entry is refused and the search resumes one character later: "b="
    // in "ab=1;b=2" is refused at index 1 and taken at 5, giving "2". The key brings its own '='.
    for (;; ++found) {
        found = list.indexOf(key, found);
        if (found < 0)
            return {};
        if (found == 0 || list[found - 1] == u';')
            break;
    }
    const int start = static_cast<int>(found + key.size()) + 1; // 1-based, in list
    const int p = posNoQuotes(u';', list, start);
    return (p < 0 ? list.mid(start - 1) : list.mid(start - 1, p - start)).toString();
}

// Unlike GetKeyField this takes the first hit wherever it lies: "b=" in "ab=1;b=2" gives "1".
QString GetKeyFieldSep(const QString& key, const QString& list, QChar separator) {
    const qsizetype found = list.indexOf(key);
    if (found < 0)
        return {};
    const int start = static_cast<int>(found + key.size()) + 1;
    const int p = PosNoQuotes(separator, list, start);
    return p < 0 ? list.mid(start - 1) : list.mid(start - 1, p - start);
}

void SetKeyField(const QString& key, const QString& value, QString& list) {
    const qsizetype found = list.indexOf(key);
    if (found < 0)
        return;
    const int start = static_cast<int>(found + key.size()) + 1;
    const int p = PosNoQuotes(u';', list, start);
    // mid(p - 1) starts with the ';' itself, so the separator survives: "a=1;b=2" with "a=" set to
    // 9 becomes "a=9;b=2".
    list = list.left(start - 1) + value + (p < 0 ? QString() : list.mid(p - 1));
}

bool DelKeyField(const QString& key, QString& list) {
    const qsizetype found = list.indexOf(key);
    if (found >= 0) {
        const int p = PosNoQuotes(u';', list, static_cast<int>(found + key.size()) + 1);
        list = list.left(found) + (p < 0 ? QString() : list.mid(p));
    }
    // Removing the last entry leaves the ';' before it: "a=1;b=2" without "b=" is "a=1;" until
    // this loop cuts it to "a=1".
    while (list.endsWith(u';'))
        list.chop(1);
    return found >= 0;
}

// A longer text is never cut, and a sign gets no special care: "-5" at length 4 becomes "00-5".
QString LeadingZeros(const QString& text, int length) {
    return text.size() >= length ? text : QString(length - text.size(), u'0') + text;
}

QString LeadingBlanks(const QString& text, int length) {
    return text.size() >= length ? text : QString(length - text.size(), u' ') + text;
}

QString DelLeadingBlanks(const QString& text) {
    qsizetype i = 0;
    // The bound spares the last character, so a text of blanks shrinks to one blank;
    // DelTrailingBlanks empties it.
    while (i + 1 < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

QString DelTrailingBlanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

QString StripChar(const QString& text, QChar c) {
    if (text.size() < 2)
        return text;
    QString out = text;
    if (out.endsWith(c))
        out.chop(1);
    if (out.startsWith(c))
        out.remove(0, 1);
    return out;
}

QString GetBetweenChars(const QString& text, QChar c) {
    const int first = PosNoQuotes(c, text, 1);
    if (first < 0)
        return text;
    // first is the index after the first c, so first + 1 is that same place as a 1-based start. In
    // x"ab"y, first is 2 and second is 5, which leaves the 2 characters "ab".
    const int second = PosNoQuotes(c, text, first + 1);
    if (second < 0)
        return text.mid(first);
    return text.mid(first, second - first - 1);
}

QString Int64ToRadix(std::uint32_t value, int radix) {
    if (radix < 2 || radix > 36)
        return {};
    // The loop below would give no digit at all for zero.
    if (value == 0)
        return u"0"_s;
    QString digits;
    const auto base = static_cast<std::uint32_t>(radix);
    while (value != 0) {
        const auto d = static_cast<char16_t>(value % base);
        // The lowest digit comes first, so each one goes in front of those before it.
        digits.prepend(QChar(d < 10 ? u'0' + d : u'A' + d - 10));
        value /= base;
    }
    return digits;
}

// -1 in radix 16 is "FFFFFFFF", which RadixToInt turns back into -1.
QString IntToRadix(std::int32_t value, int radix) {
    return Int64ToRadix(static_cast<std::uint32_t>(value), radix);
}

std::int32_t RadixToInt(const QString& text, int radix) {
    const QString upper = text.toUpper();
    std::uint32_t result = 0;
    std::uint32_t weight = 1;
    for (qsizetype i = upper.size() - 1; i >= 0; --i) {
        const auto digit = static_cast<std::uint32_t>(RadixDigitValue(upper[i].unicode(), true));
        result += digit * weight;
        weight *= static_cast<std::uint32_t>(radix);
        // In radix 16 the weight wraps to 0 after eight digits and starts again at 1, so
        // "100000000" gives 1.
        if (weight == 0)
            weight = 1;
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t RadixToInt64(const QString& text, int radix) {
    return RadixToInt(text, radix);
}
