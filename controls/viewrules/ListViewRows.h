// The rows of a view's list: entries "kind;name;count;code;...;" ("O" object,
// "G" object group; code 0 the object's value, n the n-th system variable), the
// ";"-terminated headline and width fields, and the value names of an object's
// system-variable list ("name&...&...&flags;..." entries).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

inline constexpr const char16_t* kObjectValueName = u"Objektwert";

// One row of the definition grid: group flag, name, one text per value column
// (empty for an empty cell).
struct ListRow {
    bool group = false;
    QString name;
    QStringList values;
};

// The system-variable list of the row's object (for a group row its first member);
// nullopt when the row names no object or a group without members.
using ListRowObject = std::function<std::optional<QString>(const ListRow&)>;

// The entries to store: rows without a name or without an object are dropped; the
// codes of the non-empty value cells follow each other without gaps.
QStringList EncodeListRows(const std::vector<ListRow>& rows, const ListRowObject& objectOf);

struct ListEntry {
    bool group = false;
    QString name;
    std::vector<int> codes;
};
ListEntry ParseListEntry(const QString& entry);

// The 1-based position of the entry named name (first "&" field, exact), 0 when
// none; the walk ends at the first entry with an empty name.
int SysVarIndexByName(const QString& sysVars, const QString& name);
// The name of the n-th entry (1-based), empty when there is none.
QString SysVarName(const QString& sysVars, int n);
// The value cell's text of a code: "Objektwert" for 0, else the entry's name.
QString ListValueText(const QString& sysVars, int code);
// The value choices of an object: "Objektwert", then the names of the entries
// whose fourth "&" field has bit 0x80 set, until the first empty entry.
QStringList ListValueChoices(const QString& sysVars);

// "a;b;" <-> {"a", "b"}.
QString JoinListFields(const QStringList& fields);
QString ListField(const QString& text, int n); // 1-based; empty when missing

// The entries of the screen-size chooser ("" first, then "640 x 480" ...).
QStringList ScreenSizeEntries();
// The text of a size as the chooser lists it.
QString ScreenSizeText(int x, int y);
// Reads a chosen entry: the empty entry gives 0 x 0; a width that is no number
// changes nothing; a height that is no number keeps the old height.
void ReadScreenSizeEntry(const QString& entry, int& x, int& y);
