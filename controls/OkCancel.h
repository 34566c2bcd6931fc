// A window's OK and cancel buttons, made in one place: as a row of push buttons
// right-aligned behind a stretch, or in a button box that accepts and rejects
// the dialog. The buttons are made in the order they stand (the focus chain).
#pragma once

#include <QDialogButtonBox>
#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

struct OkCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
};

struct OkCancelRowLook {
    bool okFirst = false;  // OK left of the cancel button (and made first)
    QString okText = QStringLiteral("&OK");
    QString okName{};      // the object names; none when empty
    QString cancelName{};
    QString cancelText = QStringLiteral("&Abbrechen");
    bool okDefault = false; // OK is the dialog's default button
    bool autoDefault = true; // false: Return in a field presses neither
    bool leadingStretch = true; // the row: a stretch before the buttons
};
// The OK and cancel buttons as parent's children, for a layout of the caller's; the caller connects them.
OkCancelButtons BuildOkCancelButtons(QWidget* parent, const OkCancelRowLook& look = {});
struct OkCancelRow : OkCancelButtons {
    QHBoxLayout* layout; // a stretch, then the buttons
};
// As above, in a row of their own (a stretch first, unless the look says not).
OkCancelRow BuildOkCancelRow(QWidget* parent, const OkCancelRowLook& look = {});

struct OkCancelBox : OkCancelButtons {
    QDialogButtonBox* box;
};
// okText (accept role) and cancelText (reject role) in a button box of dialog; OK runs
// onOk (the dialog's accept when empty), the cancel button rejects the dialog.
OkCancelBox BuildOkCancelBox(QDialog* dialog, std::function<void()> onOk = {},
                             const QString& okText = QStringLiteral("&OK"),
                             const QString& cancelText = QStringLiteral("&Abbrechen"));
// As above with the style's own OK and Cancel buttons (QDialogButtonBox::Ok, ::Cancel).
OkCancelBox BuildStandardOkCancelBox(QDialog* dialog, std::function<void()> onOk = {});
