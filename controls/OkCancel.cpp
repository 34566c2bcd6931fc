#include "controls/OkCancel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>

OkCancelRow BuildOkCancelRow(QWidget* parent, const OkCancelRowLook& look) {
    OkCancelRow row{};
    const auto makeOk = [&] { row.ok = new QPushButton(QStringLiteral("&OK"), parent); };
    const auto makeCancel = [&] { row.cancel = new QPushButton(look.cancelText, parent); };
    if (look.okFirst) {
        makeOk();
        makeCancel();
    } else {
        makeCancel();
        makeOk();
    }
    if (!look.okName.isEmpty()) row.ok->setObjectName(look.okName);
    if (!look.cancelName.isEmpty()) row.cancel->setObjectName(look.cancelName);
    if (look.okDefault) row.ok->setDefault(true);
    row.layout = new QHBoxLayout;
    row.layout->addStretch(1);
    row.layout->addWidget(look.okFirst ? row.ok : row.cancel);
    row.layout->addWidget(look.okFirst ? row.cancel : row.ok);
    return row;
}

OkCancelBox BuildOkCancelBox(QDialog* dialog, std::function<void()> onOk, const QString& okText,
                             const QString& cancelText) {
    OkCancelBox buttons{};
    buttons.box = new QDialogButtonBox(dialog);
    buttons.ok = buttons.box->addButton(okText, QDialogButtonBox::AcceptRole);
    buttons.cancel = buttons.box->addButton(cancelText, QDialogButtonBox::RejectRole);
    if (onOk)
        QObject::connect(buttons.box, &QDialogButtonBox::accepted, dialog, std::move(onOk));
    else
        QObject::connect(buttons.box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons.box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
