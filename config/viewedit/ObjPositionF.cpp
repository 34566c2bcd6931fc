/*
 * Shows the fields of a Placement in a small tool dialog and builds a new Placement from them on
 * request. The constructor creates the controls first and fills them from p at the end;
 * placement() reads them directly, so no second copy of the values is held. OK only accepts the
 * dialog, so the caller has to fetch the result and apply it.
 */
#include "config/viewedit/ObjPositionF.h"

#include "controls/ReturnButton.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <climits>

namespace quintor {

ObjPositionF::ObjPositionF(const Placement& p, QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool);
    setWindowTitle(QStringLiteral("Position und Grösse"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    objNameLb = new QLabel(this);
    objNameLb->setObjectName(QStringLiteral("objNameLb"));
    QFont big = objNameLb->font();
    big.setPointSize(10);
    objNameLb->setFont(big);
    objNameLb->setStyleSheet(QStringLiteral("color: blue"));
    auto spin = [this] {
        auto* s = new QSpinBox(this);
        // A QSpinBox runs from 0 to 99 by default and clamps what it is given: a left of -20 would
        // turn into 0 and a width of 300 into 99.
        s->setRange(INT_MIN, INT_MAX);
        return s;
    };
    XPosSE = spin();
    YPosSE = spin();
    WidthSE = spin();
    HeightSE = spin();
    XPosSE->setObjectName(QStringLiteral("XPosSE"));
    YPosSE->setObjectName(QStringLiteral("YPosSE"));
    WidthSE->setObjectName(QStringLiteral("WidthSE"));
    HeightSE->setObjectName(QStringLiteral("HeightSE"));
    StretchCB = new QCheckBox(QStringLiteral("Bildgrösse anpassen"), this);
    StretchCB->setObjectName(QStringLiteral("StretchCB"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* form = new QFormLayout(this);
    form->addRow(objNameLb);
    form->addRow(QStringLiteral("x-Position"), XPosSE);
    form->addRow(QStringLiteral("y-Position"), YPosSE);
    form->addRow(QStringLiteral("Breite"), WidthSE);
    form->addRow(QStringLiteral("Höhe"), HeightSE);
    form->addRow(StretchCB);
    form->addRow(ok);
    resize(202, 246);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetReturnButton(*this, ok);
    XPosSE->setValue(p.left);
    YPosSE->setValue(p.top);
    WidthSE->setValue(p.width);
    HeightSE->setValue(p.height);
    objNameLb->setText(p.name);
    StretchCB->setVisible(p.stretchShown);
    StretchCB->setChecked(p.stretch);
}

ObjPositionF::Placement ObjPositionF::placement() const {
    // isHidden() tells whether the box itself was hidden. isVisible() would be false for it as
    // soon as OK has closed the dialog, and stretchShown would be lost.
    return {objNameLb->text(), XPosSE->value(), YPosSE->value(), WidthSE->value(), HeightSE->value(),
            !StretchCB->isHidden(), StretchCB->isChecked()};
}

} // namespace quintor
