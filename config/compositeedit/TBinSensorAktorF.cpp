/*
 * Builds a small dialog with one button for the LED channels and one for the keys of a status
 * display, and opens the channel editor on an index range chosen by ModID. The constructor is
 * given no module, so each click looks at ModulP when it runs, and Init adapts the one button text
 * that depends on the type.
 */
#include "config/compositeedit/TBinSensorAktorF.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TBinSensorAktorF::TBinSensorAktorF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent) {
    setWindowTitle(QStringLiteral("LED Status-Anzeige"));
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    AktorBt = addButton(layout, QStringLiteral("AktorBt"), QStringLiteral("&LEDs"));
    SwitchSensorsBt = addButton(layout, QStringLiteral("SwitchSensorsBt"), QStringLiteral("&Taster"));
    layout->addSpacing(20);
    CloseBt = addButton(layout, QStringLiteral("CloseBt"), QStringLiteral("&OK"));
    connect(AktorBt, &QPushButton::clicked, this, [this] {
        if (!ModulP) return;
        // Both ends of a range count: 6025 has keys at 0 to 1 and LEDs at 2 to 3. Another ModID
        // opens nothing.
        if (ModulP->ModID == 6025) openEditor(ChannelEditorKind::BinAktor, 2, 3);
        if (ModulP->ModID == 6320) openEditor(ChannelEditorKind::BinAktor, 16, 31);
    });
    connect(SwitchSensorsBt, &QPushButton::clicked, this, [this] {
        if (!ModulP) return;
        if (ModulP->ModID == 6025) openEditor(ChannelEditorKind::BinSensor, 0, 1);
        if (ModulP->ModID == 6320) openEditor(ChannelEditorKind::BinSensor, 0, 15);
    });
    connect(CloseBt, &QPushButton::clicked, this, &TBinSensorAktorF::finish);
}

void TBinSensorAktorF::Init(const PPSModul& module) {
    TCompositeShell::Init(module);
    if (module && module->ModID == 6025) AktorBt->setText(QStringLiteral("Aktoren"));
}

QString TBinSensorAktorF::channelAddress(int index, const QString& newAddress, const QString& old,
                                         AddressSuffix suffix) const {
    const QString address = TCompositeShell::channelAddress(index, newAddress, old, suffix);
    // Index 16 is the first LED of 6320, the same border as in the click handler: index 15 stays
    // XYZ0009999:1, index 16 becomes @XYZ0009999:1.
    return ModulP && ModulP->ModID == 6320 && index >= 16 ? u'@' + address : address;
}

} // namespace quintor
