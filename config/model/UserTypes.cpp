/*
 * Builds and edits the ';'-separated state and picture texts of types and objects. Each picture
 * change splits the text into entries, finds the one that starts with the state's key, alters the
 * list and joins it back into the caller's string, so nothing is kept between calls. A type's text
 * is emptied once its last picture goes, while an object's text keeps its remaining entries.
 */
#include "config/model/UserTypes.h"

#include "common/qt/QtNumbers.h"
#include "config/model/ObjectTypeFacts.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace {

QString pictureKey(int n) { return QString::number(n) + u"B:"_s; }

// The entry index of key (a whole entry prefix); -1 when none. Entry 0 is the
// type name and never a key, unless the text begins with a key.
int entryOf(const QStringList& entries, const QString& key) {
    // The first match wins: if a key occurs twice, the later entry is neither read nor changed.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].startsWith(key)) return i;
    return -1;
}

bool anyPictureKey(const QStringList& entries) {
    for (const QString& e : entries) {
        int digits = 0;
        while (digits < e.size() && e[digits].isDigit()) ++digits;
        // For "12B:x" the digit run ends at 2 and the next two characters are "B:"; a type name
        // without such a start does not count as a picture.
        if (digits > 0 && e.mid(digits, 2) == u"B:"_s) return true;
    }
    return false;
}

// QString::split turns an empty text into one empty entry, which would put a stray ';' in front of
// the first entry added.
QStringList split(const QString& text) { return text.isEmpty() ? QStringList() : text.split(u';'); }

} // namespace

const QStringList& ReservedTypeListNames() {
    static const QStringList names = ObjectTypeNames(TypeReservedEntry);
    return names;
}

bool IsRefusedTypeName(const QString& name) {
    static const QStringList refused = ObjectTypeNames(TypeRefusedName);
    return refused.contains(name.trimmed(), Qt::CaseInsensitive);
}

QString UserTypInfo(const QString& name, const QStringList& states) {
    if (states.isEmpty()) return name;
    QString text = name;
    for (int i = 0; i < states.size(); ++i)
        text += u';' + QString::number(i + 1) + u"Z:"_s + states[i];
    return text + u';';
}

QString StatePicture(const QString& pictures, int n) {
    const QStringList entries = split(pictures);
    const QString key = pictureKey(n);
    const int i = entryOf(entries, key);
    return i < 0 ? QString() : entries[i].mid(key.size());
}

bool HasStatePictures(const QString& pictures) { return anyPictureKey(split(pictures)); }

void SetTypeStatePicture(QString& pictures, const QString& typeName, int n, const QString& pictureRef) {
    if (pictures.isEmpty()) {
        pictures = typeName + u';' + pictureKey(n) + pictureRef;
        return;
    }
    QStringList entries = split(pictures);
    const int i = entryOf(entries, pictureKey(n));
    // A replaced picture keeps its place and a new one goes to the end, so entries need not stand
    // in state order.
    if (i >= 0) entries[i] = pictureKey(n) + pictureRef;
    else entries << pictureKey(n) + pictureRef;
    pictures = entries.join(u';');
}

void RemoveTypeStatePicture(QString& pictures, int n) {
    QStringList entries = split(pictures);
    const int i = entryOf(entries, pictureKey(n));
    if (i >= 0) entries.removeAt(i);
    pictures = anyPictureKey(entries) ? entries.join(u';') : QString();
}

void DeleteStateRenumber(QString& pictures, int n) {
    QStringList entries = split(pictures);
    if (const int i = entryOf(entries, pictureKey(n)); i >= 0) entries.removeAt(i);
    if (!anyPictureKey(entries)) {
        pictures.clear();
        return;
    }
    // Every later key, also past a state without picture.
    for (QString& e : entries) {
        int digits = 0;
        while (digits < e.size() && e[digits].isDigit()) ++digits;
        if (digits == 0 || e.mid(digits, 2) != u"B:"_s) continue;
        // Deleting state 2 from "Markise;1B:a;2B:b;4B:d" leaves "Markise;1B:a;3B:d": 4 is above 2
        // and drops to 3, while 1 stays. A number that cannot be parsed counts as 0 and is not
        // moved.
        const int m = ParseIntText(e.left(digits)).value_or(0);
        if (m > n) e = pictureKey(m - 1) + e.mid(digits + 2);
    }
    pictures = entries.join(u';');
}

void SwapStatePictures(QString& pictures, int a, int b) {
    if (pictures.isEmpty() || a == b) return;
    QStringList entries = split(pictures);
    // Both positions are looked up before either key is rewritten. Otherwise, after 1 became 2,
    // the search for "2B:" could find the entry just renamed. If only one state has a picture, it
    // moves to the other state.
    const int ia = entryOf(entries, pictureKey(a));
    const int ib = entryOf(entries, pictureKey(b));
    if (ia >= 0) entries[ia] = pictureKey(b) + entries[ia].mid(pictureKey(a).size());
    if (ib >= 0) entries[ib] = pictureKey(a) + entries[ib].mid(pictureKey(b).size());
    pictures = entries.join(u';');
}

void SetObjectStatePicture(QString& pictures, int n, const QString& pictureRef) {
    QStringList entries = split(pictures);
    const QString key = pictureKey(n);
    if (const int i = entryOf(entries, key); i >= 0) {
        entries[i] = key + pictureRef;
    } else {
        // Adding state 2 to "Licht;1B:a;OZ:1" gives the new entry index 2, directly before "OZ:1".
        // With several "OZ:" entries the last one counts. An empty text becomes the picture entry
        // alone, with no type name in front.
        int oz = -1;
        for (int k = 0; k < entries.size(); ++k)
            if (entries[k].startsWith(u"OZ:"_s)) oz = k;
        if (oz >= 0) entries.insert(oz, key + pictureRef);
        else entries << key + pictureRef;
    }
    pictures = entries.join(u';');
}

void RemoveObjectStatePicture(QString& pictures, int n) {
    QStringList entries = split(pictures);
    if (const int i = entryOf(entries, pictureKey(n)); i >= 0) entries.removeAt(i);
    pictures = entries.join(u';');
}

} // namespace quintor
