// What Return presses in a shown dialog: the focused push button when it takes
// Return (auto-default or default), otherwise the dialog's visible default button;
// null when Return presses no button (or the focused field keeps it).
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

inline QPushButton* ReturnTarget(QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) return box->defaultButton();
    if (auto* focused = qobject_cast<QPushButton*>(dialog.focusWidget());
        focused && focused->window() == &dialog && (focused->autoDefault() || focused->isDefault()))
        return focused;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->window() == &dialog && b->isDefault() && b->isVisible()) return b;
    return nullptr;
}

// A button text (without '&', lower case) that names an action Return must never
// take: deleting, printing, going back, making or changing something.
inline bool IsSideAction(const QString& text) {
    QString t = text;
    t = t.remove(u'&').trimmed().toLower();
    for (const char16_t* word : {u"lösch", u"entfern", u"druck", u"zurück", u"neu", u"ändern", u"einfügen",
                                 u"zufügen", u"bild"})
        if (t.contains(QString::fromUtf16(word))) return true;
    return false;
}
