// Bitmaps shown on their background: the key colour made transparent.
#pragma once

#include <QImage>

// The picture with every pixel of the key colour (stored BGR value) transparent.
QImage MakeTransparent(const QImage& image, int keyColour);
