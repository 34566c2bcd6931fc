// "Editor": the macro text editor of one object's typed statements, with
// search, replace, pick lists of objects, variables and keywords, the caret
// position and the font of the settings. It edits text only; the object
// editor copies the text in and, after OK, back.
#pragma once

#include "config/model/ProjectModel.h"

#include <QDialog>
#include <QTextDocument>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quintor {

class TFindReplaceF;
class TMacroMemo;

class TEditorF : public QDialog {
    Q_OBJECT
public:
    TEditorF(ProjectModel& m, QWidget* parent = nullptr);

    void setKeywords(const QStringList& keywords);
    void setLines(const QStringList& lines);
    QStringList lines() const;
    void setCaretPosition(int position);
    int caretPosition() const;

    // The searches as the dialogs ask for them; true when a match was found
    // (and selected, or replaced).
    bool findNext(const QString& text, QTextDocument::FindFlags flags);
    bool replaceOne(const QString& text, const QString& by, QTextDocument::FindFlags flags);
    int replaceAll(const QString& text, const QString& by, QTextDocument::FindFlags flags);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SearchBtnClick();
    void ReplaceBtnClick();
    void updateCaretPosition();

    ProjectModel& model_;
    TMacroMemo* macro_ = nullptr;
    // Reached by the tests by these object names.
    QPlainTextEdit* AnwMBox = nullptr;
    QPushButton *SearchBtn = nullptr, *ReplaceBtn = nullptr, *ObjVarsBtn = nullptr, *AnwBtn = nullptr;
    QLabel* CursorPosPn = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    TFindReplaceF* FindDialog = nullptr;
    TFindReplaceF* ReplaceDialog = nullptr;
    QString lastSearch_;
    QTextDocument::FindFlags lastFlags_;
};

} // namespace quintor
