// Colour dialogs the client lends to the dimmer and colour lamp panels. Both hooks
// stay empty where no such dialog exists; a click on the colour shape then counts
// as not confirmed.
#pragma once

#include <functional>

struct ColorLightValues {
    int state = 0;
    int colorMode = 0;
    int bright = 0;     // 0..255
    int hue = 0;        // 0..65535
    int sat = 0;        // 0..255
    int colorTemp = 0;  // 2000..6500
    int idxVal = 0;
    int devCode = 0;
    int valCode = 0;
    // The on/off box reports at once through this (may be empty).
    std::function<void(const ColorLightValues&)> valChanged;
};

// The colour-light dialog: shown modally with the values; true on OK (values updated).
inline std::function<bool(ColorLightValues&)> ColorLightDialogHook;
// The seven-colour chooser: 0 off, 1 blue, 2 green, 3 cyan, 4 red, 5 violet,
// 6 yellow, 7 white; true when a colour was picked.
inline std::function<bool(int& curColor)> SelectColor7Hook;
