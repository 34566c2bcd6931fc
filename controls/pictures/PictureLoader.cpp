/*
 * Turns a picture text into an image, from a file or from the built-in resources, and leaves
 * decoding and keeping to CachedPicture. A '.' in the text makes it a file name whose extension
 * selects the format; otherwise it is a resource name and the type letter selects it. The
 * resources are registered before the text is looked at.
 */
#include "controls/pictures/PictureLoader.h"

#include "controls/pictures/PictureCache.h"

#include <QFile>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the unnamed
// one. The static local makes the registration run once.
static void initResourcesOnce() {
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)done;
}

void InitPictureResources() {
    initResourcesOnce();
}

namespace {

// transparentKey: see CachedPicture.
bool loadResource(QImage& image, char letter, const QString& name, int transparentKey = -1) {
    // Letters other than 'B' and 'J' count as PNG.
    const char* ext = letter == 'B' ? ".bmp" : letter == 'J' ? ".jpg" : ".png";
    const QString path = QStringLiteral(":/pictures/") + name.toLower() + QLatin1String(ext);
    if (!QFile::exists(path)) return false;
    return CachedPicture(image, path, letter == 'B' ? "BMP" : letter == 'J' ? "JPG" : "PNG", transparentKey);
}

} // namespace

bool LoadPictureSpec(QImage* picture, char typeLetter, const QString& pictureText, char mode, int transparentColour,
                     const QString& defaultDir) {
    initResourcesOnce();
    const QString text = pictureText.trimmed();
    // Returns before the caller's picture is touched; from the reset below on, a failure leaves it
    // empty.
    if (text.isEmpty()) return false;
    if (!picture && mode != kPictureTestOnly) return false;
    QImage temp;
    QImage& image = picture ? *picture : temp;
    image = QImage();
    bool ok = true;
    if (text.contains(u'.')) {
        QString path = QString(text).replace(u'\\', u'/');
        // Only a bare file name gets the default folder; "icons/a.bmp" is used as it stands.
        if (!path.contains(u'/')) path = QString(defaultDir).replace(u'\\', u'/') + u'/' + path;
        const QString ext = path.mid(path.lastIndexOf(u'.')).toUpper();
        if (ext == QLatin1String(".BMP")) {
            // a bitmap is kept in the look it is shown in
            ok = CachedPicture(image, path, "BMP", mode == kPictureTransparent ? transparentColour : -1);
        } else if (ext == QLatin1String(".JPG")) {
            ok = CachedPicture(image, path, "JPG");
        } else if (ext == QLatin1String(".PNG")) {
            ok = CachedPicture(image, path, "PNG");
        }
    } else {
        // "RUP_BulbSa" becomes "UP_BulbSa"; with type ' ' its second character gives 'P', and
        // ":/pictures/up_bulbsa.png" is loaded. A "U_" name gives '_', which fits no branch, so
        // photographs need the letter 'J' from the caller.
        const QString name = text.startsWith(u'R') ? text.mid(1) : text;
        char letter = typeLetter;
        if (letter == ' ' && name.size() > 3) letter = name[1].toUpper().toLatin1();
        if (letter == 'B') {
            // Unlike for files, the key colour applies in every mode here; a negative one keeps
            // the bitmap opaque.
            ok = loadResource(image, 'B', name, transparentColour);
        } else if (letter == 'J' || letter == 'P') {
            ok = loadResource(image, letter, name);
        }
    }
    if (!ok) {
        image = QImage();
        return false;
    }
    return true;
}

bool LoadPicture(QImage& picture, char typeLetter, const QString& pictureText, char mode, int transparentColour,
                 const QString& defaultDir) {
    return LoadPictureSpec(&picture, typeLetter, pictureText, mode, transparentColour, defaultDir);
}
