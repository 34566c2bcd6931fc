// The colour-light dialog's colour arithmetic: its own hue scale (six sectors of
// fully saturated colours) and the HLS colours on the 0..240 scale of its preview.
#pragma once

#include <cstdint>

namespace lumara {

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of hue position p on a scale of m.
Rgb HueToRGB(int m, int p);
// The hue position on a scale of m of a colour HueToRGB gives (0 for any other).
int RGBToHue(int m, const Rgb& rgb);
// The position snapped to a colour the hue scale can show: RGBToHue(HueToRGB).
int SnapHue(int position);
// An HLS colour on the 0..240 scale (hue 0 red, luminance 120 the pure colour,
// saturation 240 full) in single precision, each component rounded half to even.
// Values beyond the scale are taken at its ends.
Rgb HlsToRgb(float hue, float luminance, float saturation);
// The preview bulb's colour of the dialog's slider positions.
Rgb BulbColor(int colorMode, int bright, int hue, int sat, int colorTemp);

} // namespace lumara
