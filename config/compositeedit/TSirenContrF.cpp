/*
 * Gives a siren module two buttons, one for its two actuators and one for its three sensors, each
 * opening a channel editor on a fixed range.
 */
#include "config/compositeedit/TSirenContrF.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

TSirenContrF::TSirenContrF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent) {
    setWindowTitle(QStringLiteral("Sirenen- und Blitzansteuerung"));
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    AktorBt = addButton(layout, QStringLiteral("AktorBt"), QStringLiteral("Sirene / &Blitz"));
    Sensoren = addButton(layout, QStringLiteral("Sensoren"), QStringLiteral("&Sensoren"));
    layout->addSpacing(20);
    OKBt = addButton(layout, QStringLiteral("OKBt"), QStringLiteral("&OK"));
    connect(AktorBt, &QPushButton::clicked, this, [this] {
        // The actuators are at 0 to 1 and the sensors follow at 2 to 4. The ModID is checked on
        // each click, so a null module or another type leaves the button without effect.
        if (ModulP && ModulP->ModID == 6595) openEditor(ChannelEditorKind::BinAktor, 0, 1);
    });
    connect(Sensoren, &QPushButton::clicked, this, [this] {
        if (ModulP && ModulP->ModID == 6595) openEditor(ChannelEditorKind::BinSensor, 2, 4);
    });
    connect(OKBt, &QPushButton::clicked, this, &TSirenContrF::finish);
}

} // namespace quintor
