/*
 * Fills a list box with the project's modules and reads the module and device catalogue into the
 * model at start-up. A change in the gateway box runs RefreshBox, which shows either the whole
 * ModulList or the modules bound to the chosen gateway. Each row carries its module's address as a
 * number and ModuleOf turns it back into a pointer, so the box has to be refilled before rows of a
 * deleted module are used.
 */
#include "config/hardware/ModulAuswF.h"

#include "config/model/ModuleCatalogue.h"
#include "config/model/ProgramSettings.h"
#include "config/model/ProjectModel.h"
#include "config/model/TypeTables.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

TModulAuswF::TModulAuswF(ProjectModel& model, ProgramSettings& settings, QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings) {
    setWindowTitle(QStringLiteral("Modulauswahl"));
    setWindowFlags(Qt::Window);
    SystemCB = new QComboBox(this);
    InterfModulCB = new QComboBox(this);
    Modulbox = new QListWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SystemCB);
    layout->addWidget(InterfModulCB);
    layout->addWidget(Modulbox);
    resize(300, 400);
    connect(InterfModulCB, &QComboBox::currentIndexChanged, this, &TModulAuswF::RefreshBox);
}

// Null for a row outside the box, where item() returns null, and for an entry stored without a
// module.
TPSModul* TModulAuswF::ModuleOf(const QListWidget& box, int row) {
    const QListWidgetItem* item = box.item(row);
    return item ? reinterpret_cast<TPSModul*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TModulAuswF::FillFromModulList() {
    Modulbox->clear();
    for (int i = 0; i < model_.ModulList.count(); ++i) {
        auto* item = new QListWidgetItem(model_.ModulList.text(i), Modulbox);
        item->setData(Qt::UserRole,
                      QVariant::fromValue(reinterpret_cast<quintptr>(model_.ModulList.object(i))));
    }
}

void TModulAuswF::RefreshBox() {
    // Index 0 is the entry that does not filter, and -1 means nothing is chosen; both show the
    // full list.
    if (InterfModulCB->count() == 0 || InterfModulCB->currentIndex() <= 0) {
        FillFromModulList();
        return;
    }
    const QString gateway = InterfModulCB->currentText();
    Modulbox->clear();
    for (int i = 0; i < model_.ModulList.count(); ++i) {
        TPSModul* module = model_.ModulList.object(i);
        if (!module || module->HdwInterf != gateway) continue;
        auto* item = new QListWidgetItem(module->Name, Modulbox);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(module)));
    }
}

void TModulAuswF::InitAll() {
    SystemCB->clear();
    SystemCB->addItem(QStringLiteral("Alle Systeme"));
    // "HM;FHZ;" gives two entries, the empty one after the last semicolon being dropped. The tests
    // below compare whole entries, not parts of the text.
    const QStringList systems = model_.EnabledSystems.split(u';', Qt::SkipEmptyParts);
    SystemCB->addItems(systems);
    SystemCB->setCurrentIndex(0);
    const QString& dir = settings_.ProgramDir;
    if (systems.contains(QStringLiteral("HM"))) {
        ReadModuleList(model_, dir, QStringLiteral("MOD6000.QVX"));
        ReadDeviceFileList(model_, dir, QStringLiteral("Devices/MOD6001.FIL"));
    }
    if (systems.contains(QStringLiteral("FHZ"))) {
        ReadModuleList(model_, dir, QStringLiteral("MOD2000.QVX"));
        ReadDeviceFileList(model_, dir, QStringLiteral("Devices/MOD5000.FIL"));
    }
    ReadOptionalModuleList(model_, dir, QStringLiteral("MOD1000.QVX"));
    if (QFileInfo::exists(dir + QStringLiteral("/Devices/MOD1000.FIL")))
        ReadDeviceFileList(model_, dir, QStringLiteral("Devices/MOD1000.FIL"));
    ReadOptionalModuleList(model_, dir, QStringLiteral("MODEXT.QVX"));
    // Comes last, when the lists above have been read into the model.
    RebuildTypList(model_);
}
