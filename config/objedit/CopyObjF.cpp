/*
 * Asks for a new name and copies one object of the project under it. RunCopyObjF builds the
 * dialog, hands over the source with setSource and runs it modally; the start button calls
 * CopyObject and closes the dialog with the outcome. setSource must come before the start button
 * is used, because without a source the copy counts as failed.
 */
#include "config/objedit/CopyObjF.h"

#include "config/model/NewObject.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

// The model is held by reference and must outlive the dialog. The start button is the default, so
// Return in the name field starts the copy.
TCopyObjF::TCopyObjF(ProjectModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setWindowTitle(QStringLiteral("Makros und Objekte kopieren"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SourceObjectLb = new QLabel(this);
    SourceObjectLb->setObjectName(QStringLiteral("SourceObjectLb"));
    QFont bold = SourceObjectLb->font();
    bold.setBold(true);
    SourceObjectLb->setFont(bold);
    NewObjNameEd = new QLineEdit(this);
    NewObjNameEd->setObjectName(QStringLiteral("NewObjNameEd"));
    form->addRow(QStringLiteral("zu kopierendes Objekt"), SourceObjectLb);
    form->addRow(QStringLiteral("Name des neuen Objekts"), NewObjNameEd);
    column->addLayout(form);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okText = QStringLiteral("Kopieren &starten"),
                                                        .okName = QStringLiteral("Button1"),
                                                        .cancelName = QStringLiteral("CancelBtn"),
                                                        .okDefault = true});
    CancelBtn = buttons.cancel;
    Button1 = buttons.ok;
    column->addLayout(buttons.layout);
    setMinimumWidth(380);
    connect(Button1, &QPushButton::clicked, this, &TCopyObjF::Button1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Also resets the name and the error flag, so nothing is left over from an earlier source. A null
// source is allowed and empties the label.
void TCopyObjF::setSource(const PPSObj& source) {
    PCurObj = source;
    SourceObjectLb->setText(source ? source->ObjNam : QString());
    NewObjNameEd->clear();
    error_ = false;
}

void TCopyObjF::Button1Click() {
    const TPSObj* source = PCurObj.get();
    // The null test comes first and keeps the dereference from running without a source. The name
    // goes to CopyObject as typed; whether it is acceptable is decided there.
    error_ = !source || !CopyObject(model_, *source, NewObjNameEd->text());
    // The window closes also after a refusal (its message has been shown).
    if (error_) reject();
    else accept();
}

bool RunCopyObjF(ProjectModel& m, QWidget* parent, const PPSObj& source) {
    if (!source) return false;
    TCopyObjF dialog(m, parent);
    dialog.setSource(source);
    // Both conditions count towards success: after a cancel the error flag is still false, so the
    // flag alone would report a copy that never took place.
    return ExecModal(dialog) == QDialog::Accepted && !dialog.Error();
}

} // namespace quintor
