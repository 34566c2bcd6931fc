// Loading a picture named by a picture text: "R" + resource name ("UP_" PNG, "UB_"
// bitmap on the blue key colour, "U_" JPEG photograph; names without regard to
// case), or a file name with a '.' (".BMP", ".JPG", ".PNG"), relative names taken
// from the default folder; '\' and '/' both separate folders.
#pragma once

#include "controls/pictures/PictureTransparency.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Mode values: kPictureTestOnly with no picture only tests whether the picture text loads;
// kPictureTransparent makes a loaded bitmap transparent with the key colour.
inline constexpr char kPictureTestOnly = 'c';
inline constexpr char kPictureTransparent = 1;
// The usual key colour of bitmaps: blue as a stored colour value (BGR).
inline constexpr int kBlueKeyColour = 0xFF0000;

// Type letter: 'B' bitmap, 'J' JPEG, 'P' PNG, ' ' unknown (taken from the resource
// name's second character). True when no error occurred, also when an unknown
// extension or letter loaded nothing; false on a failed load, which leaves the
// picture empty.
bool LoadPictureSpec(QImage* picture, char typeLetter, const QString& pictureText, char mode, int transparentColour,
                     const QString& defaultDir);
bool LoadPicture(QImage& picture, char typeLetter, const QString& pictureText, char mode, int transparentColour,
                 const QString& defaultDir);


// Registers the drawn picture resources (also ":/TEXT/ICONSRESLIST", the picture
// catalogue); the loaders call it themselves.
void InitPictureResources();
