/*
 * Lets the user pick one of the project's modules in a small dialog. The list is filled anew from
 * ModulList when the dialog is shown, and an entry carries its index into ModulList. OK or a
 * double click turns the current entry back into a module through that index; the Cancel button
 * empties the result.
 */
#include "config/objedit/SelectModuleF.h"

#include "controls/OkCancel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

using namespace Qt::StringLiterals;

TfmSelectModule::TfmSelectModule(ProjectModel& m, QWidget* parent) : QDialog(parent), model_(m) {
    setWindowTitle(u"Modulauswahl"_s);
    resize(300, 320);
    auto* layout = new QVBoxLayout(this);
    lbModules = new QListWidget(this);
    lbModules->setSortingEnabled(true);
    layout->addWidget(lbModules, 1);
    const OkCancelRow buttons = BuildOkCancelRow(this, {.okName = u"btOK"_s});
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TfmSelectModule::btOKClick);
    connect(buttons.cancel, &QPushButton::clicked, this, [this] {
        CurModule = {};
        reject();
    });
    connect(lbModules, &QListWidget::itemDoubleClicked, this, &TfmSelectModule::btOKClick);
    // The names the tests reach the controls by.
    lbModules->setObjectName(QStringLiteral("lbModules"));
}

void TfmSelectModule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fill();
}

void TfmSelectModule::fill() {
    lbModules->clear();
    for (int i = 0; i < model_.ModulList.count(); ++i) {
        const TPSModul* mod = model_.ModulList.object(i);
        if (!mod) continue;
        auto* item = new QListWidgetItem(mod->Name);
        // The list sorts by name, so a row says nothing about the place in ModulList. Null modules
        // are skipped as well, and the stored index still fits.
        item->setData(Qt::UserRole, i);
        lbModules->addItem(item);
    }
}

void TfmSelectModule::btOKClick() {
    CurModule = {};
    if (const QListWidgetItem* item = lbModules->currentItem()) {
        const int i = item->data(Qt::UserRole).toInt();
        if (i >= 0 && i < model_.ModulList.count())
            if (const TPSModul* mod = model_.ModulList.object(i)) CurModule = mod->ModulP;
    }
    accept();
}

} // namespace quintor
