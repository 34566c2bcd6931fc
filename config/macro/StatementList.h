// The statement list of the menu macro editor without its window: the lines, the
// selection and the caret, the indentation of condition blocks and the edits that
// keep every block whole (insert, place, delete, wrap in a condition, move).
#pragma once

#include <QString>
#include <QStringList>

#include <set>

namespace quintor {

enum class ListRefusal {
    None,
    NoCaret,          // "Kein Eintrag ausgewählt"
    IncompleteBlocks, // delete: the selection holds unbalanced block lines
    DepthReached,     // a fourth nested condition
    BlocksInterleave, // move: one block boundary across another
};

class StatementList {
public:
    static constexpr int kMaxDepth = 3;
    static const QString kBlockEnd; // "wenn-Block-Ende"

    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    const QString& line(int i) const { return lines_[i]; }
    void setLine(int i, const QString& text);

    int caret() const { return caret_; }
    void setCaret(int i);
    const std::set<int>& selection() const { return selected_; }
    void select(int i, bool on = true);
    void clearSelection() { selected_.clear(); }
    // Deselects everything and selects the caret line.
    void selectCurrentOnly();
    // Selects the block partner of the caret line ("wenn " <-> "wenn-Block-Ende").
    void selectBlockPartner();

    // Two blanks per open condition block.
    void indentLines();

    // An empty line before the caret line (the first when there is none).
    void insertEmptyLine();
    // The statement into the caret line (after it when that line is not empty), or
    // appended when there is no caret line or it is the last line.
    void placeStatement(const QString& statement);
    // Checks and deletes the selected lines. needsConfirm is set when more than one
    // line goes; the caller asks and calls again with confirmed.
    ListRefusal deleteSelected(bool confirmed, bool* needsConfirm = nullptr);
    int selectedCount() const { return int(selected_.size()); }
    // Whether a condition may enclose the selected lines (or, with none, the caret line).
    ListRefusal checkConditionDepth() const;
    // Encloses the selected lines (or the first line when none is selected) in condition.
    void wrapInCondition(const QString& condition);
    ListRefusal moveUp();
    ListRefusal moveDown();

    // Leading blanks ignored.
    static bool isConditionLine(const QString& line);
    static bool isBlockEndLine(const QString& line);

private:
    // 1 when a or b does not exist; 0 when the move may go on; 2 when it must stop.
    int checkMove(int a, int b) const;
    static QString trimmedStart(const QString& line);

    QStringList lines_;
    std::set<int> selected_;
    int caret_ = -1;
};

} // namespace quintor
