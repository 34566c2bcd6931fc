// The system roles of project objects (sabotage, battery, connection and
// general error messages, history level, system log switch, main switches for
// heating and cooling) and the objects each role may take.
#pragma once

#include "config/model/ProjectModel.h"

#include <QString>
#include <QStringList>

namespace quintor {

enum class SpecialRole {
    Sabotage, LowBattery, ConnectionError, GeneralError, HistoryLevel, SysLogSwitch, MainSwitchHeating,
    MainSwitchCooling
};
constexpr int SpecialRoleCount = 8;

// The caption of the role's list.
QString SpecialRoleCaption(SpecialRole role);
// The project field holding the role's object name.
QString& SpecialRoleField(TProjectData& p, SpecialRole role);
// The names offered for the role, in ObjList order (objects with InternObj bit 2 never).
QStringList SpecialObjectChoices(const ProjectModel& m, SpecialRole role);

} // namespace quintor
