// The German pop-up menu of the macro memos: undo, cut, copy, paste, delete,
// enabled as the text allows; extra actions (search) are appended by the caller.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QPlainTextEdit;

namespace quintor {

void InstallMemoMenu(QPlainTextEdit* memo, const QList<QAction*>& extra = {});

// "line/column" of the caret, both counted from 1, with the separator given.
QString CaretPositionText(const QPlainTextEdit* memo, const QString& separator);

} // namespace quintor
