// A drop onto the sortable list box as the tests make it: a drag headless has
// no source, so the tests hand the drop's position to the list directly.
#pragma once

#include "controls/ExtListBox.h"

struct ExtListBoxTestAccess {
    // The selected entry dropped at y (viewport coordinates).
    static void dropAt(TExtListBox& list, int y) { list.DragDrop(y); }
};
