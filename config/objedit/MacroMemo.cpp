/*
 * Couples a text memo with two pick lists and types a picked entry into the memo. The widgets are
 * children of the caller's window and sit in the caller's row; the caller reaches the memo through
 * memo(). showList hides the other list before showing one, insertPicked hides the list just used,
 * and both give the focus back to the memo so that typing can go on.
 */
#include "config/objedit/MacroMemo.h"

#include "config/macro/ObjectMacro.h"
#include "config/model/ProjectModel.h"
#include "controls/StoredColor.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace quintor {

TMacroMemo::TMacroMemo(const ProjectModel& m, QWidget* window, QBoxLayout* row, int listWidth)
    : QObject(window), model_(m) {
    memo_ = new QPlainTextEdit(window);
    memo_->setObjectName(QStringLiteral("AnwMBox"));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    const TEinstData& e = model_.EinstData;
    QFont font = memo_->font();
    // An empty font name or a size of 0 leaves the memo's own default in place.
    if (!e.AktFont.isEmpty()) font.setFamily(e.AktFont);
    if (e.AktFontSize > 0) font.setPointSize(e.AktFontSize);
    memo_->setFont(font);
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Text, StoredColorToQColor(e.AktFontColor));
    memo_->setPalette(palette);
    row->addWidget(memo_, 1);

    objects_ = new QListWidget(window);
    objects_->setObjectName(QStringLiteral("ProgLB"));
    keywords_ = new QListWidget(window);
    keywords_->setObjectName(QStringLiteral("ProgAnwLB"));
    for (QListWidget* list : {objects_, keywords_}) {
        list->setSortingEnabled(true);
        list->setMaximumWidth(listWidth);
        list->hide();
        row->addWidget(list);
        // The text is handed over as a string of its own, so clearing the list in insertPicked
        // cannot take it away.
        connect(list, &QListWidget::itemClicked, this,
                [this, list](QListWidgetItem* item) { insertPicked(list, item->text()); });
    }
}

void TMacroMemo::setKeywords(const QStringList& keywords) {
    keywords_->clear();
    keywords_->addItems(keywords);
}

// Comes back in the sorted order of the list, not in the order given to setKeywords.
QStringList TMacroMemo::keywords() const {
    QStringList words;
    for (int i = 0; i < keywords_->count(); ++i)
        words << keywords_->item(i)->text();
    return words;
}

void TMacroMemo::showObjects() {
    objects_->clear();
    objects_->addItems(objectmacro::pickEntries(model_));
    showList(objects_);
}

void TMacroMemo::showKeywords() {
    showList(keywords_);
}

void TMacroMemo::showList(QListWidget* shown) {
    (shown == objects_ ? keywords_ : objects_)->hide();
    shown->show();
    memo_->setFocus();
}

void TMacroMemo::closePickLists() {
    objects_->hide();
    keywords_->hide();
}

void TMacroMemo::insertPicked(QListWidget* list, const QString& text) {
    // Replaces the selection if there is one.
    memo_->textCursor().insertText(text);
    if (list == objects_) list->clear();
    list->hide();
    memo_->setFocus();
}

void TMacroMemo::setCaret(int position) {
    QTextCursor c = memo_->textCursor();
    // characterCount includes the closing paragraph mark: "abc" counts 4, so the last position is
    // 3 and a request for 10 ends there.
    c.setPosition(qBound(0, position, memo_->document()->characterCount() - 1));
    memo_->setTextCursor(c);
}

} // namespace quintor
