/*
 * Holds the module behind a dialog and carries its name and address between the widgets, the
 * module and the project's list. The name travels both ways: it is stored before a channel editor
 * opens and shown again afterwards. Without a module, the name, editor and address steps do
 * nothing. An address change rewrites the channels as well, and both it and closing with OK mark
 * the project as changed.
 */
#include "config/compositeedit/CompositeShell.h"

#include "config/model/ModuleAddressChange.h"
#include "config/modulelogic/ActorRules.h"
#include "config/model/ObjectOperations.h"
#include "config/model/SharedHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quintor {

TCompositeShell::TCompositeShell(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : QDialog(parent), model_(model), hook_(std::move(hook)) {}

void TCompositeShell::addNameRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Modul"), this));
    ModNamEd = new QLineEdit(this);
    ModNamEd->setObjectName(QStringLiteral("ModNamEd"));
    ModNamEd->setMaxLength(64);
    row->addWidget(ModNamEd, 1);
    layout->addLayout(row);
    ChangeAddrBt = addButton(layout, QStringLiteral("ChangeAddrBt"), QStringLiteral("Adresse ä&ndern"));
    // The suffix is read at the click, so a derived constructor may still set it after this row is
    // built.
    connect(ChangeAddrBt, &QPushButton::clicked, this, [this] { changeAddress(suffix_); });
}

QPushButton* TCompositeShell::addButton(QBoxLayout* layout, const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so Enter in the name field would otherwise press
    // one.
    button->setAutoDefault(false);
    button->setMinimumWidth(200);
    layout->addWidget(button);
    return button;
}

void TCompositeShell::Init(const PPSModul& module) {
    ModulP = module;
    showName();
}

void TCompositeShell::storeName() {
    TPSModul* mod = ModulP.get();
    if (!mod || !ModNamEd) return;
    mod->Name = ModNamEd->text();
    // The list keeps its own copy of the name as text, which must follow; a module not in the list
    // gives a negative index.
    const int i = model_.ModulList.indexOfObject(mod);
    if (i >= 0) model_.ModulList.setText(i, mod->Name);
}

void TCompositeShell::showName() {
    if (const TPSModul* mod = ModulP.get(); mod && ModNamEd) ModNamEd->setText(mod->Name);
}

int TCompositeShell::openEditor(ChannelEditorKind kind, int minChannel, int maxChannel, bool storeAndShow) {
    TPSModul* mod = ModulP.get();
    if (!mod) return 0;
    if (storeAndShow) storeName();
    int result = 0;
    // Without a hook the result stays 0, the same as without a module.
    if (hook_) result = hook_({kind, ModulP, minChannel, maxChannel, 0, mod->ModID, this});
    if (storeAndShow) showName();
    return result;
}

QString TCompositeShell::channelAddress(int index, const QString& newAddress, const QString& old,
                                        AddressSuffix suffix) const {
    // A channel address without a colon gets the placeholder, so new address "ABC" becomes
    // "ABC:?". In the other cases the ending is worked out from the old address and the index.
    if (suffix == AddressSuffix::Question && !old.contains(u':')) return newAddress + QStringLiteral(":?");
    return newAddress + actorrules::ChannelSuffix(old, index);
}

void TCompositeShell::changeAddress(AddressSuffix suffix) {
    TPSModul* mod = ModulP.get();
    if (!mod) return;
    if (!AskNewModuleAddress(model_, *mod)) return;
    // The new address is read from the module only after the question was answered, then put in
    // front of each channel's ending.
    const QString address = mod->AdrS;
    for (int i = 0; i < mod->DeviceList.size(); ++i)
        if (TDevice* d = mod->DeviceList[i].get()) d->AdrS = channelAddress(i, address, d->AdrS, suffix);
    model_.ProjectChanged = true;
}

void TCompositeShell::finish() {
    storeName();
    model_.ProjectChanged = true;
    accept();
}

} // namespace quintor
