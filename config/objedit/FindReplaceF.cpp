/*
 * Builds one dialog in two shapes: for finding, and with a second field and two more buttons for
 * replacing. It does no searching itself; a button press goes out as a signal without arguments,
 * and the receiver then asks for findText, replaceText and flags. The receiver so gets the entries
 * as they stand at that moment.
 */
#include "config/objedit/FindReplaceF.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TFindReplaceF::TFindReplaceF(bool replace, QWidget* parent) : QDialog(parent) {
    setWindowTitle(replace ? u"Ersetzen"_s : u"Suchen"_s);
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    FindEdt = new QLineEdit(this);
    FindEdt->setObjectName(QStringLiteral("FindEdt"));
    form->addRow(u"Suchen &nach:"_s, FindEdt);
    // Without replace these controls are not made and their pointers stay null, which replaceText
    // checks for.
    if (replace) {
        ReplaceEdt = new QLineEdit(this);
        ReplaceEdt->setObjectName(QStringLiteral("ReplaceEdt"));
        form->addRow(u"Ersetzen &durch:"_s, ReplaceEdt);
    }
    left->addLayout(form);
    WholeWordCB = new QCheckBox(u"Nur &ganzes Wort"_s, this);
    WholeWordCB->setObjectName(QStringLiteral("WholeWordCB"));
    MatchCaseCB = new QCheckBox(u"&Groß-/Kleinschreibung"_s, this);
    MatchCaseCB->setObjectName(QStringLiteral("MatchCaseCB"));
    left->addWidget(WholeWordCB);
    left->addWidget(MatchCaseCB);
    left->addStretch(1);
    row->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    FindNextBtn = new QPushButton(u"&Weitersuchen"_s, this);
    FindNextBtn->setObjectName(QStringLiteral("FindNextBtn"));
    // Return in a text field searches on.
    FindNextBtn->setDefault(true);
    buttons->addWidget(FindNextBtn);
    // Signal joined to signal: the click is passed straight on.
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindReplaceF::findNext);
    if (replace) {
        ReplaceBtn = new QPushButton(u"&Ersetzen"_s, this);
        ReplaceBtn->setObjectName(QStringLiteral("ReplaceBtn"));
        ReplaceAllBtn = new QPushButton(u"&Alle ersetzen"_s, this);
        ReplaceAllBtn->setObjectName(QStringLiteral("ReplaceAllBtn"));
        buttons->addWidget(ReplaceBtn);
        buttons->addWidget(ReplaceAllBtn);
        connect(ReplaceBtn, &QPushButton::clicked, this, &TFindReplaceF::replaceOne);
        connect(ReplaceAllBtn, &QPushButton::clicked, this, &TFindReplaceF::replaceAll);
    }
    auto* cancel = new QPushButton(u"Abbrechen"_s, this);
    // Hides the dialog without deleting it, so the entries are still there at the next showing.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    row->addLayout(buttons);
}

// Neither box sets the backward flag, so searches run forward. With no box ticked the result is
// empty: parts of words match and case is ignored.
QTextDocument::FindFlags TFindReplaceF::flags() const {
    QTextDocument::FindFlags f;
    if (WholeWordCB->isChecked()) f |= QTextDocument::FindWholeWords;
    if (MatchCaseCB->isChecked()) f |= QTextDocument::FindCaseSensitively;
    return f;
}

QString TFindReplaceF::findText() const { return FindEdt->text(); }

QString TFindReplaceF::replaceText() const { return ReplaceEdt ? ReplaceEdt->text() : QString(); }

void TFindReplaceF::focusFindText() { FindEdt->setFocus(); }

} // namespace quintor
