/*
 * Turns the rows of a view's list into semicolon-separated entries and back, and handles the texts
 * of the screen-size chooser. When storing, each value text is looked up in the object's
 * system-variable list and replaced by its position; when showing, ListValueText turns the
 * position back into a name. The stored codes are thus positions, so reordering that list changes
 * what they mean. Nothing here keeps state between calls.
 */
#include "controls/viewrules/ListViewRows.h"

#include "common/qt/QtNumbers.h"

namespace {

QStringList Entries(const QString& sysVars) { return sysVars.split(u';'); }
QString NameOf(const QString& entry) { return entry.section(u'&', 0, 0); }

} // namespace

int SysVarIndexByName(const QString& sysVars, const QString& name) {
    const QStringList entries = Entries(sysVars);
    for (int i = 0; i < entries.size(); ++i) {
        const QString n = NameOf(entries[i]);
        if (n.isEmpty()) return 0;
        // Positions start at 1 because the stored rows use 0 for the object's value.
        if (n == name) return i + 1;
    }
    return 0;
}

QString SysVarName(const QString& sysVars, int n) {
    const QStringList entries = Entries(sysVars);
    if (n < 1 || n > entries.size()) return {};
    return NameOf(entries[n - 1]);
}

QString ListValueText(const QString& sysVars, int code) {
    return code == 0 ? QString::fromUtf16(kObjectValueName) : SysVarName(sysVars, code);
}

QStringList ListValueChoices(const QString& sysVars) {
    QStringList out{QString::fromUtf16(kObjectValueName)};
    for (const QString& e : Entries(sysVars)) {
        if (NameOf(e).isEmpty()) break;
        const auto flags = ParseIntText(e.section(u'&', 3, 3));
        // Flags 128 and 129 pass the mask, 0 does not; flags that are no number leave the entry
        // out.
        if (flags && (*flags & 0x80)) out << NameOf(e);
    }
    return out;
}

QStringList EncodeListRows(const std::vector<ListRow>& rows, const ListRowObject& objectOf) {
    QStringList out;
    for (const ListRow& row : rows) {
        if (row.name.trimmed().isEmpty()) continue;
        const std::optional<QString> sysVars = objectOf(row);
        if (!sysVars) continue;
        QStringList codes;
        for (const QString& v : row.values) {
            const QString t = v.trimmed();
            if (t.isEmpty()) continue;
            // A name the list lacks also gets 0, so its cell reads back as the object's value.
            codes << QString::number(t == kObjectValueName ? 0 : SysVarIndexByName(*sysVars, t));
        }
        QString entry = (row.group ? u"G;"_qs : u"O;"_qs) + row.name + u';' + QString::number(codes.size()) + u';';
        for (const QString& c : codes) entry += c + u';';
        out << entry;
    }
    return out;
}

ListEntry ParseListEntry(const QString& entry) {
    const QStringList f = entry.split(u';');
    ListEntry e;
    e.group = !f.isEmpty() && f[0] == u"G";
    if (f.size() > 1) e.name = f[1];
    // The count in field 2 is not used: codes run from field 3 to the end, and the empty field
    // after the last semicolon yields none. "O;Lampe;2;0;3;" gives 0 and 3.
    for (int i = 3; i < f.size(); ++i) {
        if (const auto code = ParseIntText(f[i])) e.codes.push_back(*code);
    }
    return e;
}

QString JoinListFields(const QStringList& fields) {
    QString out;
    for (const QString& f : fields) out += f + u';';
    return out;
}

QString ListField(const QString& text, int n) {
    const QStringList f = text.split(u';');
    return n >= 1 && n <= f.size() ? f[n - 1] : QString();
}

QStringList ScreenSizeEntries() {
    return {QString(),          u"640 x 480"_qs,   u"800 x 600"_qs,   u"1024 x 768"_qs,  u"1280 x 768"_qs,
            u"1280 x 1024"_qs, u"1600 x 1024"_qs, u"1680 x 1050"_qs, u"1920 x 1080"_qs, u"1920 x 1200"_qs};
}

QString ScreenSizeText(int x, int y) { return QString::number(x) + u" x "_qs + QString::number(y); }

void ReadScreenSizeEntry(const QString& entry, int& x, int& y) {
    const int a = entry.indexOf(u'x');
    if (a < 1) { // the empty entry (or none with a width before the "x")
        x = 0;
        y = 0;
        return;
    }
    // For "1680 x 1050" a is 5, so both parts still carry a space when they are parsed.
    const auto nx = ParseIntText(entry.left(a));
    if (!nx) return;
    x = *nx;
    if (const auto ny = ParseIntText(entry.mid(a + 1))) y = *ny;
}
