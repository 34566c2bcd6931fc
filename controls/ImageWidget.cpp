/*
 * Draws a picture centred in the control and turns a picture text into that picture. Loading runs
 * in two steps: ReadImagePicture reads the text and fetches the image without touching a control,
 * then fit() sets the stretching and hands the picture over if show is set. A text with a dot is
 * taken as a file; otherwise it goes to LoadPictureSpec.
 */
#include "controls/ImageWidget.h"

#include "controls/pictures/PictureCache.h"
#include "controls/pictures/PictureLoader.h"

#include <QPainter>

ImageWidget::ImageWidget(QWidget* parent) : QWidget(parent) {}

void ImageWidget::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ImageWidget::setStretch(bool on) {
    stretch_ = on;
    update();
}

QRect ImageWidget::pictureRect() const {
    if (picture_.isNull()) return {};
    QSize size = picture_.size();
    // Scales up as well as down; fit() turns stretching on just for a picture too large on some
    // side. A 200 x 200 picture in a 100 x 50 control becomes 50 x 50 at (25, 0).
    if (stretch_) size = size.scaled(this->size(), Qt::KeepAspectRatio);
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), picture_);
}

namespace {

void fit(ImageWidget& control, const QImage& picture) {
    control.setStretch(!(control.width() >= picture.width() && control.height() >= picture.height()));
    control.setPicture(picture);
}

} // namespace

bool ReadImagePicture(QImage& picture, bool& show, char typeLetter, const QString& pictureText, char mode,
                      int transparentColour, const QString& defaultDir) {
    picture = QImage();
    show = false;
    QString text = pictureText.trimmed();
    if (text.isEmpty()) return false;
    if (text.contains(u'.')) {
        char letter = ' ';
        // The first character is cut off in this mode whatever it is: "Bsky.dat" gives letter B
        // and path "sky.dat".
        if (mode == '1') {
            letter = text.at(0).toLatin1();
            text.remove(0, 1);
        }
        QString path = QString(text).replace(u'\\', u'/');
        if (!path.contains(u'/')) path = QString(defaultDir).replace(u'\\', u'/') + u'/' + path;
        const QString ext = path.mid(path.lastIndexOf(u'.')).toUpper();
        if (ext == QLatin1String(".BMP") || letter == 'B') {
            show = true; // a bitmap that fails shows nothing
            return CachedPicture(picture, path, "BMP", transparentColour);
        }
        const char* format = ext == QLatin1String(".JPG") || letter == 'J'   ? "JPG"
                             : ext == QLatin1String(".PNG") || letter == 'P' ? "PNG"
                                                                             : nullptr;
        if (!format) return true;
        // show stays false on failure, so unlike a failed bitmap this one leaves the control as it
        // was.
        if (!CachedPicture(picture, path, format)) return false;
        show = true;
        return true;
    }
    QString name = text;
    if (name.startsWith(u'R') || name.startsWith(u'r')) name.remove(0, 1);
    char letter = typeLetter;
    // For "RAB12" the name is "AB12", longer than 3, and its second character gives B; a name of 3
    // or fewer counts as P.
    if (letter == ' ') letter = name.size() > 3 ? name.at(1).toUpper().toLatin1() : 'P';
    if (letter != 'P' && letter != 'B' && letter != 'J') return true;
    if (!LoadPictureSpec(&picture, letter, QStringLiteral("R") + name, kPictureTransparent, transparentColour,
                         defaultDir))
        return false;
    show = true;
    return true;
}

bool LoadImagePicture(ImageWidget& control, char typeLetter, const QString& pictureText, char mode,
                      int transparentColour, const QString& defaultDir) {
    QImage picture;
    bool show = false;
    const bool ok = ReadImagePicture(picture, show, typeLetter, pictureText, mode, transparentColour, defaultDir);
    if (show) fit(control, picture);
    return ok;
}

bool LoadImage(const QString& pictureText, ImageWidget& control, const QString& defaultDir) {
    return LoadImagePicture(control, ' ', pictureText, '1', kBlueKeyColour, defaultDir);
}
