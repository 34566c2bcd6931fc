/*
 * Clears every pixel that matches a key colour, in a copy with an alpha channel, so the caller's
 * image stays as it was.
 */
#include "controls/pictures/PictureTransparency.h"

#include <QColor>

namespace {

// Red is in the lowest byte: 0xFF0000 gives red 0, green 0, blue 255.
QColor fromStoredColour(int colour) {
    const auto c = static_cast<unsigned>(colour);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

QImage MakeTransparent(const QImage& image, int keyColour) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out on both sides, so only the colour decides.
    const QRgb key = fromStoredColour(keyColour).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}
