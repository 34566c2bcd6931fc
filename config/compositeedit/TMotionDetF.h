// "Bewegungsmelder": the motion (or key) channels and the brightness channel of a motion detector.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QPushButton;

namespace quintor {

class TMotionDetF : public TCompositeShell {
    Q_OBJECT
public:
    TMotionDetF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);
    void Init(const PPSModul& module) override;

private:
    QPushButton* MotionSensorBt;
    QPushButton* BrightnessSenBt;
    QPushButton* OKBt;
};

} // namespace quintor
