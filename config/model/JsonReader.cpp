/*
 * Finds a value by scanning the text for a ':' and comparing the key in front of it with the next
 * wanted path element. findValue walks the path, keyBefore cuts out the key and collectValue takes
 * the value behind the last match; the three path getters differ only in the KeyForm they pass.
 * GetJSONArrayItem works on its own and splits an array text such as GetJSONValue returns.
 */
#include "config/model/JsonReader.h"

#include "common/qt/TextFields.h"

#include <QStringList>

namespace quintor {

namespace {

enum class KeyForm { Quoted, Unquoted, Path };

bool isKeyChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// The key in front of the ':' at colon, as the form compares it.
QString keyBefore(const QString& s, int colon, KeyForm form) {
    if (form == KeyForm::Unquoted) {
        int end = colon;
        while (end > 0 && s[end - 1] == u' ')
            --end;
        int start = end;
        while (start > 0 && isKeyChar(s[start - 1]))
            --start;
        return s.mid(start, end - start);
    }
    // From the second double quote before the ':' up to the ':'.
    const int closing = colon > 0 ? s.lastIndexOf(u'"', colon - 1) : -1;
    const int opening = closing > 0 ? s.lastIndexOf(u'"', closing - 1) : -1;
    // The cut keeps the quotes and runs up to the ':', so a blank between the closing quote and
    // the ':' prevents a match.
    return opening < 0 ? QString() : s.mid(opening, colon - opening);
}

QString collectValue(const QString& s, int from, KeyForm form) {
    const int last = s.size() - 1; // the text's last character is never part of a value
    int braces = 0;
    int brackets = 0;
    bool inString = false;
    int k = from;
    for (; k < last; ++k) {
        const QChar c = s[k];
        // Strings are tracked for Quoted only; in the other forms a comma inside a string ends the
        // value.
        if (form == KeyForm::Quoted && c == u'"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (c == u'{')
            ++braces;
        else if (c == u'}')
            --braces;
        else if (form != KeyForm::Path && c == u'[')
            ++brackets;
        else if (form != KeyForm::Path && c == u']')
            --brackets;
        // An object's own '}' brings braces back to 0 and stops here before it is taken: {"a":1}
        // comes out as {"a":1 without the brace.
        if ((c == u'}' || c == u',') && braces <= 0 && brackets <= 0) break;
    }
    return s.mid(from, k - from).trimmed();
}

QString findValue(const QString& s, const QString& path, KeyForm form) {
    const QString error = form == KeyForm::Path ? QString() : kJsonStructureError;
    const int elements = SepFieldCount(path);
    if (elements == 0) return QString();
    int matched = 0;
    QString wanted = GetSepField(1, path);
    if (form != KeyForm::Unquoted) wanted = u'"' + wanted + u'"';
    for (int i = 1; i < s.size(); ++i) {
        const QChar c = s[i];
        // Jumps over whole strings, so a ':' inside one is not taken for the end of a key. A
        // closing quote that is the text's last character counts as not closed.
        if (c == u'"') {
            const int closing = s.indexOf(u'"', i + 1);
            if (closing < 0 || closing >= s.size() - 1) return error;
            i = closing;
            continue;
        }
        if (c != u':' || keyBefore(s, i, form) != wanted) continue;
        // With "hdwmodule;descr" and {"hdwmodule":{"descr":"X"}} the first ':' raises matched to
        // 1, the second to 2, and "X" is returned with its quotes.
        if (++matched == elements) return collectValue(s, i + 1, form);
        wanted = GetSepField(matched + 1, path);
        if (form != KeyForm::Unquoted) wanted = u'"' + wanted + u'"';
    }
    return QString();
}

} // namespace

QString GetJSONValue(const QString& json, const QString& path) {
    return findValue(json, path, KeyForm::Quoted);
}

QString GetJSONValueNQ(const QString& json, const QString& path) {
    return findValue(json, path, KeyForm::Unquoted);
}

QString GetJSONPathValue(const QString& json, const QString& path) {
    return findValue(json, path, KeyForm::Path);
}

QString GetJSONArrayItem(const QString& array, int n) {
    QString t = array.trimmed();
    if (t.startsWith(u'[')) t.remove(0, 1);
    if (t.endsWith(u']')) t.chop(1);
    int braces = 0;
    int brackets = 0;
    bool inString = false;
    int separators = 0;
    int start = 0;
    for (int i = 0; i + 1 < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'"') inString = !inString;
        if (inString) continue;
        if (c == u'{')
            ++braces;
        else if (c == u'}')
            --braces;
        else if (c == u'[')
            ++brackets;
        else if (c == u']')
            --brackets;
        else if (c == u',' && braces == 0 && brackets == 0) {
            // For n = 2 in [10,{"a":1,"b":2},30] the first comma sets start to the '{', the comma
            // inside the braces is passed over, and the next outer one ends the element.
            if (++separators == n) return t.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // Two separators mean three elements, so n = 4 is empty, while 3, 0 or a negative n falls
    // through to the last one.
    if (n > separators + 1) return QString();
    QString rest = t.mid(start);
    int depth = 0;
    for (int i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // Cuts the last element at a closing bracket that has no opening one in it: [1,2]} leaves
        // "2]}" here, which becomes "2".
        if (c == u'{' || c == u'[')
            ++depth;
        else if ((c == u'}' || c == u']') && depth-- == 0) {
            rest.truncate(i);
            break;
        }
    }
    return rest.trimmed();
}

} // namespace quintor
