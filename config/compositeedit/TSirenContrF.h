// "Sirenen- und Blitzansteuerung": the siren and flash actuators and the sensors of a siren module.
#pragma once

#include "config/compositeedit/CompositeShell.h"

class QPushButton;

namespace quintor {

class TSirenContrF : public TCompositeShell {
    Q_OBJECT
public:
    TSirenContrF(ProjectModel& model, ChannelEditorHook hook, QWidget* parent = nullptr);

private:
    QPushButton* AktorBt;
    QPushButton* Sensoren;
    QPushButton* OKBt;
};

} // namespace quintor
