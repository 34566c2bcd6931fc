// Joins the compile-and-run controller to the main window: its wizard, run, stop and
// visualisation commands, the cancel window as the compiler's wait, the message windows,
// and the hardware window's engine commands and state.
#pragma once

#include <QString>

#include <functional>

namespace quintor {

class QuintordeskProgram;
struct ProgramSettings;
class TRunController;

// The controller, owned by the main window. goToObj opens the object editor at a faulty
// macro line (object name, line, message).
TRunController* WireRunController(QuintordeskProgram& program, ProgramSettings& settings,
                                  std::function<void(const QString&, int, const QString&)> goToObj = {});

} // namespace quintor
