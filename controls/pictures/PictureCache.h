// Decoded pictures kept by file: a picture shown again (a state picture for each
// pushed value) is decoded once while its file keeps its size and time. Files
// and resources (":/..."); bounded, the oldest go first.
#pragma once

#include <QImage>
#include <QString>

// The picture at path decoded as format ("BMP", "JPG", "PNG"); transparentKey at 0
// or above: with every pixel of that key colour (stored BGR value) transparent.
// False when it does not load (out is then null and nothing is kept).
bool CachedPicture(QImage& out, const QString& path, const char* format, int transparentKey = -1);

// Decodes done by CachedPicture since the start (tests, benchmarks).
long PictureDecodes();
void ClearPictureCache();
