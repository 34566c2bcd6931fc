// Reading the engine's object definitions (commands 1010 and 1020): object records
// with their value parts, places and layouts, and the list record of a view.
#pragma once

#include "client/model/ValueTexts.h"

#include <QString>

#include <memory>

namespace lumara {

// Removes the first field and its separator from text and returns it; without a
// separator the whole text is the field. Outside a text that begins and ends with
// '"', a separator between an odd number of quotes does not count; a text whose
// separators all stand between quotes gives an empty field and stays as it was.
QString PopField(QString& text, QChar separator);

// From the 0-based pos: the text between the next opening character and its
// matching closing one (nesting counted); pos then stands behind it. No record
// left (also a closing character before any opening one): empty and pos -1.
QString ScanBracketed(const QString& text, QChar open, QChar close, int& pos);

// Every ';' inside square brackets (nesting counted) becomes '@'; the last
// character is not examined.
QString MaskListSeparators(const QString& text);

TObjView ParseObjView(const QString& entry);
TVisuForm ParseVisuForm(const QString& entry);
// Adds a place (entry 0 kept for the all-objects view) unless the view has one.
void AddObjView(TPSObj& obj, const QString& entry);
// Adds a layout unless one of that name exists; $100 in BitInfos forbids its input.
void AddVisuForm(TPSObj& obj, const QString& entry);

// The value parts an object of that device code has, with their types at creation.
std::vector<TValData> MakeValueParts(int devCode);

// One object record (the text after the engine index); mode 1 a view load, 2 the
// all-objects load. A new object is appended to the list.
void ParseObjDef(PSObjList& list, int objIdxMain, QString record, int mode,
                 const FormatSettings& format = ProgFormatSettings());

struct ListLoadResult {
    bool used = false;  // the record belongs to this view
    bool error = false; // a row could not be read (what was read stays)
    std::shared_ptr<TListInfoView> list; // null: the view has no list grid
};
// A list record without "LI=[" and its last character, for the view at listIndex.
ListLoadResult LoadListView(PSObjList& objects, int listIndex, const QString& record);

struct ObjectDefinitionsResult {
    bool ok = false; // false: a record's engine index was no integer
    bool listSeen = false;
    ListLoadResult list;
    int records = 0;
};
// Reads a whole reply. argument: the text the request carried (the reply repeats
// it before '='); viewIndex: the view's list position, -1 for the all-objects load.
ObjectDefinitionsResult ReadObjectDefinitions(PSObjList& objects, const QString& reply,
                                              const QString& argument, int mode, int viewIndex,
                                              const FormatSettings& format = ProgFormatSettings());

// Number readers shared with the change list.
bool ReadInt(const QString& text, int& value);
// A decimal number with either decimal mark.
bool ReadDecimal(const QString& text, double& value);
// A value type number of the engine, clamped to the known types (None outside).
TValueType ValueTypeFromNumber(int number);

} // namespace lumara
