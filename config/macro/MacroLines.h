// The statement lines of an object's AnwList: their kinds, the blocks the device
// editors keep in them, and the split into what the menu editor shows and what
// it keeps aside.
#pragma once

#include "config/model/StringList.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace quintor {

namespace macrolines {

inline constexpr QChar kMenuMark = QChar(28);      // "-" + 28: a statement made from menus
inline constexpr QChar kBlockMark = QChar(25);     // "-" + 28 + 25: a block marker
inline constexpr QChar kGeneratedMark = QChar(23); // "-" + 23: the condition or end of a block
inline constexpr QChar kDeleteMark = QChar(24);    // in front of the "-" while a block is edited
inline constexpr QChar kTypedEscape = QChar(167);  // stands for a leading 23 in a typed line

enum class LineKind { MenuStatement, Generated, BlockMarker, ManualStatement, Other };

LineKind kindOf(const QString& line);

// "-" + 28 + statement.
QString menuLine(const QString& statement);
// "-" + 23 + text.
QString generatedLine(const QString& text);
// "-" + 28 + 25 + marker.
QString markerLine(const QString& marker);
// A typed line as stored: a leading 23 becomes 167.
QString typedLine(const QString& text);
// The text of a typed line as the object editor shows it (167 back to 23).
QString typedText(const QString& line);

// Statement-block kinds of the device editors.
enum class BlockMode { Whole = 0, Status = 2, Range = 3 };

struct BlockKey {
    BlockMode mode = BlockMode::Whole;
    QString tmCode; // "AB" or "AE" (status block)
    QString from;   // range block, at most 8 characters
    QString to;
};

// A range value as stored: cut to 8 characters, the first '.' turned into ',',
// ",0" appended when there is no ',' (again at most 8 characters).
QString normalizeRangeValue(const QString& value);
// The header marker line of a block ("-" 28 25 "SB;AB" / "SA;VW:10,0;BW:20,5").
QString blockHeader(const BlockKey& key);
// The generated condition of a block for object name; empty for a status block
// with a code other than "AB" and "AE".
QString blockCondition(const BlockKey& key, const QString& objName);
// Header label suffix: "bei Alarm", "bei OK-Meldung", "Bereich von".
QString blockLabel(const BlockKey& key);

// What the menu editor works on.
struct EditorLines {
    QStringList statements; // shown, from the third character of each line
    QStringList keptAside;  // whole-macro mode: every other line, in order
    bool blockFound = false;
};

// Whole-macro mode: the MenuStatementLines go to statements; every other line,
// and every line of a device block from its header to its end marker, is kept
// aside unchanged, so that writing back keeps each block whole.
EditorLines splitWholeMacro(const TextList& anwList);
// Lines of the whole macro after editing: statements (non-empty) as menu lines,
// then the lines kept aside.
QStringList joinWholeMacro(const QStringList& statements, const QStringList& keptAside);

// Block mode: finds the block's header, marks it and its lines with kDeleteMark up
// to its end marker and returns its statements. No header: nothing marked.
EditorLines markBlock(TextList& anwList, const BlockKey& key);
// Deletes every marked line.
void deleteMarked(TextList& anwList);
// Takes the marks off again (cancel).
void unmarkAll(TextList& anwList);
// The lines of a block with its statements (header, condition, statements, ENDEWENN, E).
QStringList blockLines(const BlockKey& key, const QString& objName, const QStringList& statements);
// Confirms a block edit: the marked block goes, and a non-empty one is appended.
void writeBlock(TextList& anwList, const BlockKey& key, const QString& objName,
                const QStringList& statements);

} // namespace macrolines

} // namespace quintor
