/*
 * Gives a weather station one button for its analog sensors and one for the rain detector. Both
 * clicks first ask weatherStation whether the module is of a type whose channel layout is known
 * here.
 */
#include "config/compositeedit/TWeatherModul1F.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quintor {

namespace {
// Both buttons rely on this test; a ModID added here must have its rain detector at index 3 as
// well. For 6652 or a null module the clicks do nothing.
bool weatherStation(const PPSModul& m) {
    return m && (m->ModID == 6651 || m->ModID == 6653);
}
} // namespace

TWeatherModul1F::TWeatherModul1F(ProjectModel& model, ChannelEditorHook hook, QWidget* parent)
    : TCompositeShell(model, std::move(hook), parent) {
    setWindowTitle(QStringLiteral("Wetterstation"));
    auto* layout = new QVBoxLayout(this);
    addNameRow(layout);
    SensorBt = addButton(layout, QStringLiteral("SensorBt"), QStringLiteral("A&nalogensoren"));
    RainDetBt = addButton(layout, QStringLiteral("RainDetBt"), QStringLiteral("&Regendetektor"));
    layout->addSpacing(20);
    CloseBt = addButton(layout, QStringLiteral("CloseBt"), QStringLiteral("&OK"));
    // The analog sensor editor opens on all channels; it shows only when its Init gives 0 or less.
    connect(SensorBt, &QPushButton::clicked, this, [this] {
        if (weatherStation(ModulP)) openEditor(ChannelEditorKind::AnalogSensor, -1, -1);
    });
    connect(RainDetBt, &QPushButton::clicked, this, [this] {
        // A range of one channel: both ends are 3.
        if (weatherStation(ModulP)) openEditor(ChannelEditorKind::BinSensor, 3, 3);
    });
    connect(CloseBt, &QPushButton::clicked, this, &TWeatherModul1F::finish);
}

} // namespace quintor
