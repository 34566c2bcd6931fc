/*
 * Two ways lead to the button pair: plain push buttons, which the caller connects, or a
 * QDialogButtonBox that is already wired to the dialog. The row version gets its buttons from the
 * plain version and adds a layout around them. Both box versions end in the same connecting step,
 * so they differ only in where their buttons come from.
 */
#include "controls/OkCancel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>

OkCancelButtons BuildOkCancelButtons(QWidget* parent, const OkCancelRowLook& look) {
    OkCancelButtons buttons{};
    const auto makeOk = [&] { buttons.ok = new QPushButton(look.okText, parent); };
    const auto makeCancel = [&] { buttons.cancel = new QPushButton(look.cancelText, parent); };
    // Qt appends each new widget to the focus chain, so the order of creation here decides the tab
    // order.
    if (look.okFirst) {
        makeOk();
        makeCancel();
    } else {
        makeCancel();
        makeOk();
    }
    if (!look.okName.isEmpty()) buttons.ok->setObjectName(look.okName);
    if (!look.cancelName.isEmpty()) buttons.cancel->setObjectName(look.cancelName);
    if (look.okDefault) buttons.ok->setDefault(true);
    // Push buttons inside a QDialog are auto-default unless told otherwise. Clearing that leaves
    // an explicit setDefault on OK in force.
    if (!look.autoDefault) {
        buttons.ok->setAutoDefault(false);
        buttons.cancel->setAutoDefault(false);
    }
    return buttons;
}

OkCancelRow BuildOkCancelRow(QWidget* parent, const OkCancelRowLook& look) {
    OkCancelRow row{};
    static_cast<OkCancelButtons&>(row) = BuildOkCancelButtons(parent, look);
    // Made without a parent: the caller has to add it to a layout or set it on a widget, which
    // then owns it.
    row.layout = new QHBoxLayout;
    if (look.leadingStretch) row.layout->addStretch(1);
    row.layout->addWidget(look.okFirst ? row.ok : row.cancel);
    row.layout->addWidget(look.okFirst ? row.cancel : row.ok);
    return row;
}

namespace {

void connectBox(QDialog* dialog, const OkCancelBox& buttons, std::function<void()> onOk) {
    // A given onOk replaces the dialog's accept, so the dialog stays open unless the handler
    // closes it.
    if (onOk)
        QObject::connect(buttons.box, &QDialogButtonBox::accepted, dialog, std::move(onOk));
    else
        QObject::connect(buttons.box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons.box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

} // namespace

OkCancelBox BuildOkCancelBox(QDialog* dialog, std::function<void()> onOk, const QString& okText,
                             const QString& cancelText) {
    OkCancelBox buttons{};
    buttons.box = new QDialogButtonBox(dialog);
    buttons.ok = buttons.box->addButton(okText, QDialogButtonBox::AcceptRole);
    buttons.cancel = buttons.box->addButton(cancelText, QDialogButtonBox::RejectRole);
    connectBox(dialog, buttons, std::move(onOk));
    return buttons;
}

OkCancelBox BuildStandardOkCancelBox(QDialog* dialog, std::function<void()> onOk) {
    OkCancelBox buttons{};
    buttons.box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons.ok = buttons.box->button(QDialogButtonBox::Ok);
    buttons.cancel = buttons.box->button(QDialogButtonBox::Cancel);
    connectBox(dialog, buttons, std::move(onOk));
    return buttons;
}
