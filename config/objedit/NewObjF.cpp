/*
 * Asks for name, description and type of a new object, creates it in the project and, when a view
 * was set, gives it a free spot there. RunNewObjF builds the dialog, runs it modally and hands
 * back the new name. OKBtnClick does the work: it plans the object from the input, shows a refusal
 * and stays open, or creates the object and accepts. setPlan must be called before OK, because the
 * view and the picture flag are read only then.
 */
#include "config/objedit/NewObjF.h"
#include "config/viewedit/ViewObjectRules.h"

#include <algorithm>

#include "config/model/NewObject.h"
#include "config/model/SharedHelpers.h"
#include "controls/ExtInpEdt.h"
#include "controls/ModalRun.h"
#include "controls/OkCancel.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quintor {

TNewObjF::TNewObjF(ProjectModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setWindowTitle(QStringLiteral("Neues Objekt anlegen"));
    auto* grid = new QGridLayout(this);
    ObjNam = new TExtInpEdt(this);
    ObjNam->setObjectName(QStringLiteral("ObjNam"));
    ObjNam->Init(1, 32, 10, 0);
    ObjDescr = new QLineEdit(this);
    ObjDescr->setObjectName(QStringLiteral("ObjDescr"));
    ObjTypBox = new QListWidget(this);
    ObjTypBox->setObjectName(QStringLiteral("ObjTypBox"));
    LbHinwBez = new QLabel(QStringLiteral("Wenn keine Bezeichnung ein-\ngegeben wird, wird der Name\nverwendet."), this);
    LbHinwBez->setObjectName(QStringLiteral("LbHinwBez"));
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okFirst = true,
                                                        .okName = QStringLiteral("OKBtn"),
                                                        .cancelName = QStringLiteral("CancelBtn"),
                                                        .okDefault = true});
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    grid->addWidget(ObjNam, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Bezeichnung"), this), 2, 0);
    grid->addWidget(ObjDescr, 3, 0);
    grid->addWidget(LbHinwBez, 4, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Typ"), this), 0, 1);
    grid->addWidget(ObjTypBox, 1, 1, 4, 1);
    grid->addLayout(buttons.layout, 5, 0, 1, 2);
    grid->setRowStretch(4, 1);

    connect(ObjDescr, &QLineEdit::editingFinished, this, [this] { ObjDescr->setText(SafeText(ObjDescr->text())); });
    // A double click on a type is a complete OK, with the same checks as the button.
    connect(ObjTypBox, &QListWidget::itemDoubleClicked, this, &TNewObjF::OKBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TNewObjF::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormActivate();
}

void TNewObjF::setPlan(const QString& view, bool hasBitmap) {
    Plan = view;
    HasBitmap = hasBitmap;
}

void TNewObjF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ObjNam->setFocus();
}

void TNewObjF::FormActivate() {
    NoClose = false;
    ObjNam->clear();
    ObjDescr->clear();
    ObjTypBox->clear();
    ObjTypBox->addItems(NewObjectTypes(model_));
    // No type is preselected, so OK without a choice passes an empty type to PlanNewObject.
    ObjTypBox->setCurrentRow(-1);
    ObjNam->setFocus();
}

void TNewObjF::selectType(const QString& type) {
    // A type that is not in the list leaves the current selection as it is.
    const QList<QListWidgetItem*> found = ObjTypBox->findItems(type, Qt::MatchExactly);
    if (!found.isEmpty()) ObjTypBox->setCurrentItem(found.first());
}

void TNewObjF::OKBtnClick() {
    const QListWidgetItem* typeItem = ObjTypBox->currentItem();
    const NewObjectPlan plan = PlanNewObject(ObjNam->text(), typeItem ? typeItem->text() : QString());
    // The planned name and type go into the fields before the error is shown, so the user sees the
    // name that the message is about.
    if (plan.shownName != ObjNam->text() && !plan.shownName.isEmpty()) {
        ObjNam->setText(plan.shownName);
        selectType(plan.type);
    }
    if (!plan.error.isEmpty()) {
        model_.prompts().showMessage(MessageKind::Error, plan.error);
        return;
    }
    ObjDescr->setText(SafeText(ObjDescr->text()));
    const PPSObj cell = CreateNewObject(model_, plan, ObjDescr->text());
    if (!cell) return;
    // Set only once the object exists; RunNewObjF takes an empty name as "nothing made".
    aktObjName_ = plan.objectName;
    TPSObj& obj = *cell;
    if (!Plan.trimmed().isEmpty()) {
        TPlan placement;
        placement.Name = Plan;
        obj.Plan.push_back(placement);
        // Without a picture the width follows the name in a 10 point font plus 65 pixels: a name
        // 80 pixels wide gives 145.
        if (!HasBitmap) {
            QFont font = this->font();
            font.setPointSize(10);
            obj.Plan.front().Width = QFontMetrics(font).horizontalAdvance(obj.ObjNam) + 65;
        }
        // Beside the objects already on the view, not on top of one of them.
        TPlan& placed = obj.Plan.front();
        // The size asked for is at least 10 by 25, so an object without a size of its own still
        // claims some room. The object itself is passed along because its placement is already in
        // its Plan.
        const QPoint spot =
            FreeViewSpot(model_, Plan, QSize(std::max(placed.Width, 10), std::max(placed.Height, 25)), &obj);
        placed.Left = spot.x();
        placed.Top = spot.y();
    }
    accept();
}

// accept() and reject() both end here. The flag is used up by the first call, so the next one
// closes the window.
void TNewObjF::done(int result) {
    if (NoClose) {
        NoClose = false;
        return;
    }
    QDialog::done(result);
}

bool RunNewObjF(ProjectModel& m, QWidget* parent, QString& newName) {
    TNewObjF dialog(m, parent);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.AktObjName().isEmpty()) return false;
    newName = dialog.AktObjName();
    return true;
}

} // namespace quintor
