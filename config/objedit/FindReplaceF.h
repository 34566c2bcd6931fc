// The find and the replace dialog of the macro text editor (no up/down choice):
// search text, whole word, match case, and for replacing the new text. The
// requests go out as signals; the editor does the work.
#pragma once

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quintor {

class TFindReplaceF : public QDialog {
    Q_OBJECT
public:
    TFindReplaceF(bool replace, QWidget* parent = nullptr);

    QTextDocument::FindFlags flags() const;
    QString findText() const;
    QString replaceText() const; // empty in the find dialog
    // Puts the focus into the search text.
    void focusFindText();

signals:
    void findNext();
    void replaceOne();
    void replaceAll();

private:
    // Reached by the tests by these object names.
    QLineEdit* FindEdt = nullptr;
    QLineEdit* ReplaceEdt = nullptr; // replace dialog only
    QCheckBox* WholeWordCB = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;    // replace dialog only
    QPushButton* ReplaceAllBtn = nullptr; // replace dialog only
};

} // namespace quintor
