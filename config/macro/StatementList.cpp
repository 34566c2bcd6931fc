/*
 * Keeps the lines of a statement list together with a caret and a set of selected line numbers,
 * and edits them with regard to condition blocks. The block structure is not stored: it is read
 * from the beginnings of the line texts whenever it is needed. Caret and selection are plain
 * indexes into lines_, which inserting or removing lines shifts. Edits that change the order or
 * number of lines end by recomputing the indentation, and refused ones leave the lines untouched.
 * wrapInCondition does not test the nesting itself, so checkConditionDepth has to be asked first.
 */
#include "config/macro/StatementList.h"

#include <algorithm>

namespace quintor {

using namespace Qt::StringLiterals;

const QString StatementList::kBlockEnd = u"wenn-Block-Ende"_s;

QString StatementList::trimmedStart(const QString& line) {
    int i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    return line.mid(i);
}

bool StatementList::isConditionLine(const QString& line) {
    // The blank after "wenn" is needed: "wenn-Block-Ende" begins with the same four letters and
    // would otherwise count as a condition too.
    return trimmedStart(line).startsWith(u"wenn "_s);
}
bool StatementList::isBlockEndLine(const QString& line) {
    return trimmedStart(line).startsWith(kBlockEnd);
}

void StatementList::setLines(const QStringList& lines) {
    lines_ = lines;
    selected_.clear();
    caret_ = lines_.isEmpty() ? -1 : 0;
    indentLines();
    if (caret_ >= 0) {
        selected_.insert(0);
        // If the first line opens a block, this also selects its end line and moves the caret
        // there, so the caret need not be 0 afterwards.
        selectBlockPartner();
    }
}

void StatementList::setLine(int i, const QString& text) {
    if (i >= 0 && i < count()) lines_[i] = text;
}

void StatementList::setCaret(int i) {
    caret_ = i >= 0 && i < count() ? i : -1;
}

void StatementList::select(int i, bool on) {
    if (i < 0 || i >= count()) return;
    if (on)
        selected_.insert(i);
    else
        selected_.erase(i);
}

void StatementList::selectCurrentOnly() {
    selected_.clear();
    if (caret_ >= 0 && caret_ < count()) selected_.insert(caret_);
}

void StatementList::selectBlockPartner() {
    // With more than one line selected nothing is added, so an existing range stays as it is.
    if (selected_.size() > 1 || caret_ < 0 || caret_ >= count()) return;
    if (isConditionLine(lines_[caret_])) {
        int depth = 0;
        for (int i = caret_ + 1; i < count(); ++i) {
            if (isConditionLine(lines_[i])) {
                ++depth;
            } else if (isBlockEndLine(lines_[i])) {
                if (depth == 0) {
                    selected_.insert(i);
                    // The caret goes to the end line here but stays put in the search upwards, so
                    // a found pair leaves it on the end line either way.
                    caret_ = i;
                    return;
                }
                --depth;
            }
        }
    } else if (isBlockEndLine(lines_[caret_])) {
        int depth = 0;
        for (int i = caret_ - 1; i >= 0; --i) {
            if (isBlockEndLine(lines_[i])) {
                ++depth;
            } else if (isConditionLine(lines_[i])) {
                if (depth == 0) {
                    selected_.insert(i);
                    return;
                }
                --depth;
            }
        }
    }
}

void StatementList::indentLines() {
    int level = 0;
    for (QString& line : lines_) {
        const QString t = trimmedStart(line);
        // "sonst" belongs to the open block but stands level with its condition, hence one level
        // less, and it leaves the level itself unchanged.
        if (t.startsWith(u"sonst"_s)) {
            line = QString(std::max(0, 2 * (level - 1)), u' ') + t;
            continue;
        }
        // The end line lowers the level before it is indented and the condition raises it
        // afterwards, so both stand in the same column and the lines between them two blanks
        // further in.
        if (t.startsWith(kBlockEnd)) --level;
        // The lower bound of 0 keeps a surplus end line from giving a negative blank count.
        line = QString(std::max(0, 2 * level), u' ') + t;
        if (t.startsWith(u"wenn "_s)) ++level;
    }
}

void StatementList::insertEmptyLine() {
    if (lines_.isEmpty()) return;
    if (caret_ < 0) caret_ = 0;
    // The caret keeps its index and so comes to stand on the new line, while the former caret line
    // moves down by one.
    lines_.insert(caret_, QString());
    indentLines();
    selectCurrentOnly();
}

void StatementList::placeStatement(const QString& statement) {
    if (caret_ >= 0 && caret_ < count() - 1) {
        // Trimmed before the test because indentLines fills an empty line inside a block with
        // blanks.
        if (!lines_[caret_].trimmed().isEmpty()) {
            ++caret_;
            lines_.insert(caret_, QString());
        }
        lines_[caret_] = statement;
    } else {
        lines_.append(statement);
        caret_ = count() - 1;
    }
    indentLines();
}

ListRefusal StatementList::deleteSelected(bool confirmed, bool* needsConfirm) {
    if (needsConfirm) *needsConfirm = false;
    if (selected_.empty()) return ListRefusal::None;
    int balance = 0;
    for (int i : selected_) {
        // Each condition counts +1 and each end line -1; a sum other than 0 would leave half a
        // block behind, so nothing is deleted.
        if (isConditionLine(lines_[i])) ++balance;
        if (isBlockEndLine(lines_[i])) --balance;
    }
    if (balance != 0) return ListRefusal::IncompleteBlocks;
    if (selected_.size() > 1 && !confirmed) {
        // None is returned here as well as after a deletion; only the flag tells the caller that
        // the lines are still there.
        if (needsConfirm) *needsConfirm = true;
        return ListRefusal::None;
    }
    const int first = *selected_.begin();
    // Goes from the highest index down, because removing a line shifts those behind it and would
    // make the remaining indexes wrong.
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it)
        lines_.removeAt(*it);
    selected_.clear();
    caret_ = lines_.isEmpty() ? -1 : std::min(first, count() - 1);
    indentLines();
    selectCurrentOnly();
    selectBlockPartner();
    return ListRefusal::None;
}

ListRefusal StatementList::checkConditionDepth() const {
    // Without a selection both ends stay 0, the same line wrapInCondition encloses then.
    int first = 0, last = 0;
    if (!selected_.empty()) {
        first = *selected_.begin();
        last = *selected_.rbegin();
    } else if (lines_.isEmpty()) {
        return ListRefusal::None;
    }
    // The levels the lines would have with the new block around first..last.
    int level = 0;
    for (int i = 0; i < count(); ++i) {
        if (i == first) ++level;
        const QString t = trimmedStart(lines_[i]);
        if (t.startsWith(kBlockEnd)) --level;
        // Tested after an end line has lowered the level and before a condition raises it. A
        // statement inside three conditions has level 3; enclosing it gives 4, which is refused.
        if (level > kMaxDepth) return ListRefusal::DepthReached;
        if (t.startsWith(u"wenn "_s)) ++level;
        if (i == last) --level;
    }
    return ListRefusal::None;
}

void StatementList::wrapInCondition(const QString& condition) {
    if (lines_.isEmpty()) {
        lines_ = {condition, kBlockEnd};
        caret_ = 0;
    } else {
        int first = 0, last = 0;
        if (!selected_.empty()) {
            first = *selected_.begin();
            last = *selected_.rbegin();
        }
        lines_.insert(first, condition);
        lines_.insert(last + 2, kBlockEnd);
        caret_ = last + 1;
    }
    indentLines();
    selectCurrentOnly();
    selectBlockPartner();
}

int StatementList::checkMove(int a, int b) const {
    if (a < 0 || b < 0 || a >= count() || b >= count()) return 1;
    // An ordinary statement may pass a boundary and thereby enter or leave a block; only two
    // boundary lines may not change places.
    if (!isConditionLine(lines_[a]) && !isBlockEndLine(lines_[a])) return 0;
    return isConditionLine(lines_[b]) || isBlockEndLine(lines_[b]) ? 2 : 0;
}

// The whole range moves or nothing does: a boundary that may not pass stops the
// move before any line changed place.
ListRefusal StatementList::moveDown() {
    if (caret_ < 0 || caret_ >= count() - 1) return ListRefusal::None;
    const int first = selected_.empty() ? caret_ : *selected_.begin();
    const int last = selected_.empty() ? caret_ : *selected_.rbegin();
    if (last + 1 >= count()) return ListRefusal::None;
    StatementList trial = *this;
    // Starting at the bottom carries the line below the range up through it, so every line of the
    // range is checked against that same neighbour. The range runs from first to last, including
    // unselected lines in between.
    for (int a = last; a >= first; --a) {
        const int r = trial.checkMove(a, a + 1);
        if (r == 2) return ListRefusal::BlocksInterleave;
        if (r == 1) return ListRefusal::None;
        trial.lines_.swapItemsAt(a, a + 1);
    }
    lines_ = trial.lines_;
    caret_ = std::min(caret_ + 1, count() - 1);
    indentLines();
    selected_.clear();
    for (int i = first + 1; i <= last + 1; ++i)
        selected_.insert(i);
    return ListRefusal::None;
}

ListRefusal StatementList::moveUp() {
    if (caret_ <= 0) return ListRefusal::None;
    const int first = selected_.empty() ? caret_ : *selected_.begin();
    const int last = selected_.empty() ? caret_ : *selected_.rbegin();
    if (first <= 0) return ListRefusal::None;
    StatementList trial = *this;
    // Mirror of moveDown: the line above the range sinks through it, so the swaps have to start at
    // the top.
    for (int a = first; a <= last; ++a) {
        const int r = trial.checkMove(a, a - 1);
        if (r == 2) return ListRefusal::BlocksInterleave;
        if (r == 1) return ListRefusal::None;
        trial.lines_.swapItemsAt(a, a - 1);
    }
    lines_ = trial.lines_;
    caret_ = std::max(caret_ - 1, 0);
    indentLines();
    selected_.clear();
    for (int i = first - 1; i <= last - 1; ++i)
        selected_.insert(i);
    return ListRefusal::None;
}

} // namespace quintor
