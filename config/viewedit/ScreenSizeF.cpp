/*
 * Lets the user set a screen width and height, typed into two spin boxes or taken from a list of
 * common sizes. The spin boxes hold the result and the combo box follows them: showing the window
 * looks up their size in the list, and choosing an entry writes its numbers back.
 */
#include "config/viewedit/ScreenSizeF.h"

#include "controls/ReturnButton.h"
#include "controls/viewrules/ListViewRows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <climits>

namespace quintor {

ScreenSizeF::ScreenSizeF(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool);
    setWindowTitle(QStringLiteral("Bildschirmgrösse Visualisierung"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    x_ = new QSpinBox(this);
    y_ = new QSpinBox(this);
    // A spin box starts with the range 0 to 99 and would clamp a width such as 1280 to 99.
    for (QSpinBox* s : {x_, y_}) s->setRange(INT_MIN, INT_MAX);
    box_ = new QComboBox(this);
    box_->addItems(ScreenSizeEntries());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Breite (x-Wert)             Höhe (y-Wert)"), this), 0, 0, 1, 3);
    g->addWidget(x_, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("x"), this), 1, 1);
    g->addWidget(y_, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("gebräuchliche Bildschirmgrössen"), this), 2, 0, 1, 3);
    g->addWidget(box_, 3, 0, 1, 3);
    g->addWidget(ok, 4, 1);
    resize(193, 190);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetReturnButton(*this, ok);
    // activated reports user choices only, so setCurrentIndex in selectCurrentSize does not write
    // back to the spins.
    connect(box_, &QComboBox::activated, this, &ScreenSizeF::chooseEntry);
}

void ScreenSizeF::selectCurrentSize() {
    // findText gives -1 for a size not in the list, which leaves the combo box without a
    // selection.
    box_->setCurrentIndex(box_->findText(ScreenSizeText(x_->value(), y_->value())));
}

void ScreenSizeF::chooseEntry(int index) {
    int x = x_->value(), y = y_->value();
    ReadScreenSizeEntry(box_->itemText(index), x, y);
    x_->setValue(x);
    y_->setValue(y);
}

void ScreenSizeF::showEvent(QShowEvent* event) {
    selectCurrentSize();
    QDialog::showEvent(event);
}

} // namespace quintor
