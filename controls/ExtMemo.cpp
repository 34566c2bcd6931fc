/*
 * Maps between character positions and line numbers through the document's text blocks, so a
 * wrapped paragraph counts as one line.
 */
#include "controls/ExtMemo.h"

#include <QTextBlock>

int TExtMemo::GetIndex(int line) const {
    const QTextBlock block = document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

int TExtMemo::GetLine(int index) const {
    return document()->findBlock(index).blockNumber();
}

int TExtMemo::GetLength(int index) const {
    const QTextBlock block = document()->findBlock(index);
    return block.isValid() ? block.length() - 1 : 0;
}
