/*
 * Gives a text memo its own context menu and turns its caret position into text. The menu is built
 * anew at each request, so its entries follow the selection and the undo state of that moment.
 */
#include "config/objedit/MemoMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace quintor {

using namespace Qt::StringLiterals;

void InstallMemoMenu(QPlainTextEdit* memo, const QList<QAction*>& extra) {
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The extra actions are captured as bare pointers, so they must live as long as the memo can
    // open its menu.
    QObject::connect(memo, &QWidget::customContextMenuRequested, memo, [memo, extra](const QPoint& at) {
        QMenu menu(memo);
        const bool selection = memo->textCursor().hasSelection();
        QAction* undo = menu.addAction(u"&Rückgängig"_s, memo, &QPlainTextEdit::undo);
        undo->setEnabled(memo->document()->isUndoAvailable());
        menu.addSeparator();
        menu.addAction(u"&Ausschneiden"_s, memo, &QPlainTextEdit::cut)->setEnabled(selection);
        menu.addAction(u"&Kopieren"_s, memo, &QPlainTextEdit::copy)->setEnabled(selection);
        menu.addAction(u"&Einfügen"_s, memo, &QPlainTextEdit::paste);
        menu.addAction(u"&Löschen"_s, memo, [memo] { memo->textCursor().removeSelectedText(); })
            ->setEnabled(selection);
        if (!extra.isEmpty()) {
            menu.addSeparator();
            menu.addActions(extra);
        }
        menu.exec(memo->mapToGlobal(at));
    });
}

// Blocks and positions count from 0 in Qt, so a caret at the very start gives "1/1" with the
// separator "/".
QString CaretPositionText(const QPlainTextEdit* memo, const QString& separator) {
    const QTextCursor c = memo->textCursor();
    return QString::number(c.blockNumber() + 1) + separator + QString::number(c.positionInBlock() + 1);
}

} // namespace quintor
