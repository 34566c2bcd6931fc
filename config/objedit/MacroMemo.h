// The memo of typed macro lines with its two pick lists, as the object editor's
// macro page and the macro text editor lay them out in one row: the memo
// ("AnwMBox") in the font, size and colour of the settings, lines not wrapped;
// beside it, hidden until asked for, the list of the project's objects and
// variables ("ProgLB") and the list of the keywords ("ProgAnwLB"), both sorted.
// A click on an entry types it at the caret and closes its list (the object list
// is emptied, it is filled afresh when shown).
#pragma once

#include <QObject>
#include <QStringList>

class QBoxLayout;
class QListWidget;
class QPlainTextEdit;

namespace quintor {

class ProjectModel;

class TMacroMemo : public QObject {
public:
    // The memo and the lists (listWidth wide at most) laid into row, as children
    // of window.
    TMacroMemo(const ProjectModel& m, QWidget* window, QBoxLayout* row, int listWidth);

    QPlainTextEdit* memo() const { return memo_; }
    QListWidget* objectList() const { return objects_; }
    QListWidget* keywordList() const { return keywords_; }

    void setKeywords(const QStringList& keywords);
    QStringList keywords() const;
    // The project's objects and variables filled in afresh and shown, or the
    // keywords shown; the other list hidden, the focus back in the memo.
    void showObjects();
    void showKeywords();
    // Both lists hidden (Escape in the memo).
    void closePickLists();
    // The caret at position, bounded to the text.
    void setCaret(int position);

private:
    void showList(QListWidget* shown);
    void insertPicked(QListWidget* list, const QString& text);

    const ProjectModel& model_;
    QPlainTextEdit* memo_;
    QListWidget* objects_;
    QListWidget* keywords_;
};

} // namespace quintor
