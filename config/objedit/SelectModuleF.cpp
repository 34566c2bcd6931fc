#include "config/objedit/SelectModuleF.h"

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
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"&Abbrechen"_s, this);
    auto* ok = new QPushButton(u"&OK"_s, this);
    ok->setObjectName(u"btOK"_s);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfmSelectModule::btOKClick);
    connect(cancel, &QPushButton::clicked, this, [this] {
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
