/*
 * Computes colours for the colour-light dialog in two separate ways. HueToRGB and RGBToHue walk a
 * ring of six sectors in which one component moves while the others stand at 0 or 255, and SnapHue
 * chains the two. BulbColor maps slider positions to the 0..240 scale and leaves the rest to
 * HlsToRgb.
 */
#include "client/model/ColorLightMath.h"

#include <algorithm>
#include <cmath>

namespace lumara {

namespace {

int RoundEven(double x) {
    return static_cast<int>(std::nearbyint(x)); // the default mode rounds half to even
}

std::uint8_t Complement(int x) {
    return static_cast<std::uint8_t>(255 - (x & 0xFF));
}

std::uint8_t Byte(float x) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::nearbyintf(x)), 0, 255));
}

float HueComponent(float m1, float m2, float hue) {
    while (hue < 0) hue += 240.0f;
    while (hue >= 240.0f) hue -= 240.0f;
    // The hue circle of 240 has a rise of 40, a plateau of 80, a fall of 40 and a floor of 80;
    // HlsToRgb reads it three times, shifted by 80, once for each component.
    if (hue < 40.0f) return m1 + (m2 - m1) * hue / 40.0f;
    if (hue < 120.0f) return m2;
    if (hue < 160.0f) return m1 + (m2 - m1) * (160.0f - hue) / 40.0f;
    return m1;
}

} // namespace

Rgb HueToRGB(int m, int p) {
    // This is 255 / 0.1666, so crossing one sector moves its component through the full byte
    // range.
    const double k = 1530.6122448979591837;
    const double d = m > 0 ? static_cast<double>(p) / m : 0.0;
    if (d < 0.1666) return {255, static_cast<std::uint8_t>(RoundEven(d * k) & 0xFF), 0};
    if (d < 0.3333) return {Complement(RoundEven((d - 0.1666) * k)), 255, 0};
    if (d < 0.5) return {0, 255, static_cast<std::uint8_t>(RoundEven((d - 0.3333) * k) & 0xFF)};
    if (d < 0.6666) return {0, Complement(RoundEven((d - 0.5) * k)), 255};
    if (d < 0.8333) return {static_cast<std::uint8_t>(RoundEven((d - 0.6666) * k) & 0xFF), 0, 255};
    return {255, 0, Complement(RoundEven((d - 0.8333) * k))};
}

int RGBToHue(int m, const Rgb& c) {
    const double s = m / 6.0, f = s / 255.0;
    // The order of the tests settles pure red, which fits both the first and the last one: it
    // gives 0 here, not m. SnapHue(65535) therefore returns 0.
    if (c.R == 255 && c.B == 0) return RoundEven(f * c.G);
    if (c.G == 255 && c.B == 0) return RoundEven(s + f * (255 - c.R));
    if (c.R == 0 && c.G == 255) return RoundEven(2 * s + f * c.B);
    if (c.R == 0 && c.B == 255) return RoundEven(3 * s + f * (255 - c.G));
    if (c.G == 0 && c.B == 255) return RoundEven(4 * s + f * c.R);
    if (c.R == 255 && c.G == 0) return RoundEven(5 * s + f * (255 - c.B));
    return 0;
}

int SnapHue(int position) {
    return RGBToHue(65535, HueToRGB(65535, position));
}

Rgb HlsToRgb(float hue, float luminance, float saturation) {
    const float l = std::clamp(luminance, 0.0f, 240.0f);
    const float s = std::clamp(saturation, 0.0f, 240.0f);
    if (s == 0.0f) {
        const std::uint8_t v = Byte(l * 255.0f / 240.0f);
        return {v, v, v};
    }
    // m2 is the largest and m1 the smallest component, with the luminance as their mean. Luminance
    // 120 at saturation 240 gives 240 and 0, a pure colour.
    const float m2 = l <= 120.0f ? l * (240.0f + s) / 240.0f : l + s - l * s / 240.0f;
    const float m1 = 2.0f * l - m2;
    return {Byte(HueComponent(m1, m2, hue + 80.0f) * 255.0f / 240.0f),
            Byte(HueComponent(m1, m2, hue) * 255.0f / 240.0f),
            Byte(HueComponent(m1, m2, hue - 80.0f) * 255.0f / 240.0f)};
}

Rgb BulbColor(int colorMode, int bright, int hue, int sat, int colorTemp) {
    if (colorMode == 0)
        return HlsToRgb(static_cast<float>(hue) / 65535.0f * 240.0f, static_cast<float>(bright) / 255.0f * 240.0f,
                        static_cast<float>(sat) / 255.0f * 240.0f);
    // Outside mode 0 brightness, hue and saturation are ignored: the hue is fixed at yellow and
    // colorTemp only lightens it. 4500 gives luminance 200; from 5400 on HlsToRgb holds it at 240,
    // which is white.
    return HlsToRgb(40.0f, static_cast<float>(colorTemp) / 4500.0f * 200.0f, 240.0f);
}

} // namespace lumara
