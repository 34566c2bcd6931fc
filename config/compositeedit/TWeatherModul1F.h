// "Wetterstation": the analog sensors and the rain detector of a weather station.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QPushButton;

namespace quintor {

class TWeatherModul1F : public TCompositeShell {
    Q_OBJECT
public:
    TWeatherModul1F(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);

private:
    QPushButton* SensorBt;
    QPushButton* RainDetBt;
    QPushButton* CloseBt;
};

} // namespace quintor
