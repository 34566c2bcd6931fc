// A memo with the edit control's line queries.
#pragma once

#include <QPlainTextEdit>

class TExtMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TExtMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    // Character index of the first character of the line; -1 past the last line.
    int GetIndex(int line) const;
    // The line holding the character index.
    int GetLine(int index) const;
    // The length of the line holding the character index.
    int GetLength(int index) const;
    void SetTabs() {}
};
