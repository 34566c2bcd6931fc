// The hardware window as the program block makes it: the rest of the program
// reaches it as a dialog (show, close) and everything else through the peer
// floor's core and interface programs.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace quintor {

class ProjectModel;
struct ProgramSettings;
class TInterfacePrograms;
class TPeerService;

// centralTypeChanged follows each change of the central type in the window
// (EinstData.DravxInCent and CentTypeName hold the new one).
std::unique_ptr<QDialog> NewHardwareWindow(ProjectModel& model, ProgramSettings& settings,
                                           TPeerService& peers, TInterfacePrograms& programs,
                                           std::function<void()> centralTypeChanged);
// The number of central types the window offers.
int CentralTypeCount(const QDialog& hardwareWindow);

} // namespace quintor
