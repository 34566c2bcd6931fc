// The way into the key and binary sensor editor: the editor numbers it handles and
// one factory that prepares it for a module (and a channel range).
#pragma once

#include "config/devedit/DevEditServices.h"

#include <QDialog>

#include <memory>

namespace quintor {

class TPSModul;

// 6401 "Taster- und Binärsensoren".
bool IsHmSensorEditor(int editPgm);

// The editor after Init on the module, the range (-1, -1: the whole module), mode and the module's ModID.
std::unique_ptr<QDialog> CreateHmSensorEditor(DevEditServices& services, TPSModul& module,
                                              QWidget* parent = nullptr, int minChannel = -1,
                                              int maxChannel = -1, int mode = 0);

} // namespace quintor
