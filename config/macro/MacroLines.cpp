/*
 * Tells macro lines apart by the control characters behind their leading "-", and takes statement
 * blocks out of a TextList and puts them back. A block edit has two steps: markBlock puts
 * kDeleteMark in front of the block's lines and returns its statements, then writeBlock replaces
 * the marked lines or unmarkAll restores them. The marks sit in the list itself, so one of the two
 * has to follow before the list is used as normal lines again. The whole-macro pair,
 * splitWholeMacro and joinWholeMacro, works without marks.
 */
#include "config/macro/MacroLines.h"

namespace quintor {

using namespace Qt::StringLiterals;

namespace macrolines {

namespace {
QString stripMark(const QString& line) {
    return line.startsWith(kDeleteMark) ? line.mid(1) : line;
}

// Expects a line without kDeleteMark: the mark would shift each character by one place and the
// test would fail.
bool isEndMarker(const QString& line) {
    return line.size() >= 4 && line[1] == kMenuMark && line[2] == kBlockMark && line[3] == u'E';
}
} // namespace

// A marked line gets the same kind as before it was marked. A lone "-" counts as a manual
// statement.
LineKind kindOf(const QString& raw) {
    const QString line = stripMark(raw);
    if (!line.startsWith(u'-')) return LineKind::Other;
    if (line.size() >= 2 && line[1] == kMenuMark)
        return line.size() >= 3 && line[2] == kBlockMark ? LineKind::BlockMarker : LineKind::MenuStatement;
    if (line.size() >= 2 && line[1] == kGeneratedMark) return LineKind::Generated;
    return LineKind::ManualStatement;
}

QString menuLine(const QString& statement) {
    return u"-"_s + kMenuMark + statement;
}
QString generatedLine(const QString& text) {
    return u"-"_s + kGeneratedMark + text;
}
QString markerLine(const QString& marker) {
    return u"-"_s + kMenuMark + kBlockMark + marker;
}

// Without the swap kindOf would take a typed text that starts with 23 for a generated line.
QString typedLine(const QString& text) {
    if (text.startsWith(kGeneratedMark)) return u"-"_s + kTypedEscape + text.mid(1);
    return u"-"_s + text;
}

QString typedText(const QString& line) {
    QString t = line.startsWith(u'-') ? line.mid(1) : line;
    if (t.startsWith(kTypedEscape)) t[0] = kGeneratedMark;
    return t;
}

// "10.5" becomes "10,5" and "20" becomes "20,0". The second cut is needed because the appended
// ",0" can exceed the limit: "12345678" grows to ten characters and is cut back to "12345678".
QString normalizeRangeValue(const QString& value) {
    QString v = value.left(8);
    const int dot = v.indexOf(u'.');
    if (dot >= 0) v[dot] = u',';
    if (!v.contains(u',')) v += u",0"_s;
    return v.left(8);
}

// The header is also the key of the block: markBlock looks for exactly this text, so "10" and
// "10,0" as range values name two different blocks.
QString blockHeader(const BlockKey& key) {
    if (key.mode == BlockMode::Status) return markerLine(u"SB;"_s + key.tmCode);
    return markerLine(u"SA;VW:"_s + key.from + u";BW:"_s + key.to);
}

// An empty result also makes blockLines leave out the closing ENDEWENN.
QString blockCondition(const BlockKey& key, const QString& objName) {
    if (key.mode == BlockMode::Range)
        return u"WENN "_s + objName + u" ZWISCHEN "_s + key.from + u" UND "_s + key.to + u" DANN"_s;
    if (key.tmCode == u"AB"_s) return u"WENN "_s + objName + u" EINGESCHALTET DANN"_s;
    if (key.tmCode == u"AE"_s) return u"WENN "_s + objName + u" AUSGESCHALTET DANN"_s;
    return {};
}

QString blockLabel(const BlockKey& key) {
    if (key.mode == BlockMode::Range) return u"Bereich von"_s;
    if (key.mode == BlockMode::Status) {
        if (key.tmCode == u"AB"_s) return u"bei Alarm"_s;
        if (key.tmCode == u"AE"_s) return u"bei OK-Meldung"_s;
    }
    return {};
}

EditorLines splitWholeMacro(const TextList& anwList) {
    EditorLines out;
    bool inBlock = false;
    for (int i = 0; i < anwList.count(); ++i) {
        const QString& line = anwList.text(i);
        const LineKind kind = kindOf(line);
        if (kind == LineKind::BlockMarker) {
            out.keptAside.append(line);
            // A marker other than the end marker opens a block. The end marker itself is still
            // kept aside, and menu statements after it are shown again.
            inBlock = !isEndMarker(line);
            out.blockFound = true;
            continue;
        }
        if (!inBlock && kind == LineKind::MenuStatement)
            out.statements.append(line.mid(2));
        else
            out.keptAside.append(line);
    }
    return out;
}

// Statements that stood behind a block come to stand in front of it, since the kept lines follow
// as one group.
QStringList joinWholeMacro(const QStringList& statements, const QStringList& keptAside) {
    QStringList out;
    for (const QString& s : statements)
        if (!s.trimmed().isEmpty()) out.append(menuLine(s));
    out.append(keptAside);
    return out;
}

// Takes the first line equal to the header. While the block is marked a second call does not find
// that header, because its text now starts with kDeleteMark.
EditorLines markBlock(TextList& anwList, const BlockKey& key) {
    EditorLines out;
    const QString header = blockHeader(key);
    int at = -1;
    for (int i = 0; i < anwList.count() && at < 0; ++i)
        if (anwList.text(i) == header) at = i;
    if (at < 0) return out;
    out.blockFound = true;
    anwList.setText(at, kDeleteMark + anwList.text(at));
    for (int i = at + 1; i < anwList.count(); ++i) {
        // A copy, because the tests below need the text as it was before the mark was added.
        const QString line = anwList.text(i);
        anwList.setText(i, kDeleteMark + line);
        if (isEndMarker(line)) break;
        // Generated lines are marked but not returned, since blockLines makes the condition and
        // ENDEWENN anew.
        if (line.size() >= 2 && line[1] != kGeneratedMark) out.statements.append(line.mid(2));
    }
    return out;
}

void deleteMarked(TextList& anwList) {
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = anwList.count() - 1; i >= 0; --i)
        if (anwList.text(i).startsWith(kDeleteMark)) anwList.removeAt(i);
}

void unmarkAll(TextList& anwList) {
    for (int i = 0; i < anwList.count(); ++i)
        if (anwList.text(i).startsWith(kDeleteMark)) anwList.setText(i, anwList.text(i).mid(1));
}

QStringList blockLines(const BlockKey& key, const QString& objName, const QStringList& statements) {
    QStringList out{blockHeader(key)};
    const QString condition = blockCondition(key, objName);
    if (!condition.isEmpty()) out.append(generatedLine(condition));
    for (const QString& s : statements)
        out.append(menuLine(s));
    // Without a condition an end line would close nothing.
    if (!condition.isEmpty()) out.append(generatedLine(u"ENDEWENN"_s));
    out.append(markerLine(u"E"_s));
    return out;
}

// Relies on markBlock having marked the old block; otherwise that block stays and a second one
// with the same header is added. Deleting comes before the empty check, so confirming without
// statements removes the block. A rewritten block moves to the end of the list.
void writeBlock(TextList& anwList, const BlockKey& key, const QString& objName,
                const QStringList& statements) {
    deleteMarked(anwList);
    if (statements.isEmpty()) return;
    for (const QString& line : blockLines(key, objName, statements))
        anwList.add(line);
}

} // namespace macrolines

} // namespace quintor
