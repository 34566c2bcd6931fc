// The module window's way into the device editors of this folder: which editor
// numbers (EditPgm) each handles, and one factory that creates the editor for a
// module and runs Init on the module (and the channel range) with mode 0 and
// the module's ModID. The caller shows it modally and frees it.
#pragma once

#include "config/devedit/DevEditServices.h"

#include <QDialog>

#include <memory>

namespace quintor {

class TPSModul;

// 2001-2201 TBinAktorFS20F ("Aktoren"), 2401 TBinSensorFS20F ("Tast/Schaltsensoren"),
// 2701, 2702 and 2750 TASensorFHZF ("Sensoren FHZ").
bool IsFS20ActuatorEditor(int editPgm);
bool IsFS20SensorEditor(int editPgm);
bool IsFHZSensorEditor(int editPgm);
bool HandlesEditPgm(int editPgm);

// The prepared editor, or nullptr when editPgm is none of the above. minChannel
// -1 edits the whole module.
std::unique_ptr<QDialog> CreateDeviceEditor(DevEditServices& services, TPSModul& module, int editPgm,
                                            QWidget* parent = nullptr, int minChannel = -1, int maxChannel = -1);

} // namespace quintor
