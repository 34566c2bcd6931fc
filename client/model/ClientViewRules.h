// The client's choice of the control that shows an object in a view, and the
// column arrangement of the all-objects view.
#pragma once

#include "client/model/ClientTypes.h"

namespace lumara {

// The control letter for an object shown with the layout (null: none, or the
// all-objects arrangement): 'P' text frame, 'Q' state panel, 'I' state picture,
// 'B' button, 'C' colour light, 'G' gauge, 'R' slider, 'D' dimmer, 'X' room
// controller or radiator thermostat, 'J' shutter; ' ' for no control at all.
QChar ChooseVisuType(const TPSObj& obj, const TVisuForm* layout, bool allObjects);

// The all-objects arrangement for a window width and the widest need of its objects.
struct AutoArrangement {
    int columnWidth = 0;
    int columns = 1;
    int rowsPerColumn = 0;
};
AutoArrangement ArrangeAutoColumns(int windowWidth, int widestNeed, int objectCount);

} // namespace lumara
