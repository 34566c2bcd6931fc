/*
 * Offers one button for the motion or key channels of a motion detector and one for its brightness
 * channel. Two groups of ModIDs decide the ranges: one has three binary channels before the
 * brightness value, the other has one. Init changes a button text for 6512 after the base class
 * has taken the module.
 */
#include "config/compositeedit/TMotionDetF.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
// A null module matches no list, so a click without a module opens nothing.
bool oneOf(const PPSModul& m, std::initializer_list<std::uint32_t> ids) {
    return m && std::find(ids.begin(), ids.end(), m->ModID) != ids.end();
}
} // namespace

TMotionDetF::TMotionDetF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent) {
    setWindowTitle(QStringLiteral("Bewegungsmelder"));
    // A channel whose address has no number gets its position when the address changes: the second
    // one goes from ABC0001234 to XYZ0009999:2.
    suffix_ = AddressSuffix::ChannelNumber;
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    MotionSensorBt = addButton(layout, QStringLiteral("MotionSensorBt"), QStringLiteral("&Bewegungssensor"));
    BrightnessSenBt = addButton(layout, QStringLiteral("BrightnessSenBt"), QStringLiteral("&Helligkeit"));
    layout->addSpacing(20);
    OKBt = addButton(layout, QStringLiteral("OKBt"), QStringLiteral("&OK"));
    connect(MotionSensorBt, &QPushButton::clicked, this, [this] {
        if (oneOf(ModulP, {6239, 6512, 6513}))
            openEditor(ChannelEditorKind::BinSensor, 0, 2, false);
        else if (oneOf(ModulP, {6510, 6511, 6514, 6515}))
            openEditor(ChannelEditorKind::BinSensor, 0, 0, false);
    });
    // Brightness follows directly after the binary channels: 0 to 2 puts it at 3, and a single
    // channel 0 puts it at 1. Both handlers must list the same ModIDs.
    connect(BrightnessSenBt, &QPushButton::clicked, this, [this] {
        if (oneOf(ModulP, {6239, 6512, 6513}))
            openEditor(ChannelEditorKind::AnalogSensor, 3, 3);
        else if (oneOf(ModulP, {6510, 6511, 6514, 6515}))
            openEditor(ChannelEditorKind::AnalogSensor, 1, 1);
    });
    connect(OKBt, &QPushButton::clicked, this, &TMotionDetF::finish);
}

void TMotionDetF::Init(const PPSModul& module) {
    TCompositeShell::Init(module);
    if (module && module->ModID == 6512) MotionSensorBt->setText(QStringLiteral("Taster/Bewegungsmelder"));
}

} // namespace quintor
