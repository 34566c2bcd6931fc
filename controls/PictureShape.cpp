/*
 * Loads a picture from its text and paints it in the shape. Loading replaces the old image, may
 * resize the shape to the new one, applies the key colour and asks for a repaint; painting then
 * takes its target from pictureRect. The flags from setup steer both steps, so they should be set
 * before a picture is loaded.
 */
#include "controls/PictureShape.h"

#include "controls/pictures/PictureLoader.h"

#include <QPainter>

PictureShape::PictureShape(QWidget* parent) : QWidget(parent) {}

void PictureShape::setup(const Setup& s) {
    setup_ = s;
    update();
}

QRect PictureShape::pictureRect() const {
    const int w = width(), h = height();
    // Stretch is tested first and wins over keepSize. The margin is a whole number, equal on both
    // sides: a width of 100 gives 12 a side and 76 for the picture.
    if (setup_.stretch) return QRect(w / 8, h / 8, w - 2 * (w / 8), h - 2 * (h / 8));
    if (setup_.keepSize) return QRect(1, 1, w - 2, h - 2);
    return QRect(0, 0, picture_.width(), picture_.height());
}

void PictureShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintShapePicture(*this, p);
}

void LoadShapePicture(PictureShape& shape, const QString& pictureText, int transparentColour, bool transparent) {
    // Cleared first, so a text that loads nothing cannot leave the previous picture standing.
    shape.picture_ = QImage();
    bool bitmap = false;
    if (pictureText.startsWith(u'R')) {
        const QString name = pictureText.mid(1);
        // The second character of the resource name tells a bitmap from other pictures; names too
        // short to have one count as no bitmap.
        bitmap = pictureText.size() > 2 && pictureText.at(2).toUpper() == u'B';
        // Bitmaps of the resources are always keyed on blue.
        LoadPicture(shape.picture_, bitmap ? 'B' : 'P', u"R"_qs + name, kPictureTransparent,
                    bitmap ? kBlueKeyColour : transparentColour, QString());
    } else if (!pictureText.isEmpty()) {
        const QChar letter = pictureText.at(0).toUpper();
        const QString file = pictureText.mid(1);
        if (letter == u'B' || letter == u'J' || letter == u'P') {
            bitmap = letter == u'B';
            shape.picture_.load(file);
        }
    }
    shape.pictureSet_ = true;
    // With keepSize, or after a failed load, the shape and the remembered size stay as they were.
    if (!shape.setup_.keepSize && !shape.picture_.isNull()) {
        shape.pictureWidth_ = shape.picture_.width();
        shape.pictureHeight_ = shape.picture_.height();
        shape.resize(shape.pictureWidth_, shape.pictureHeight_);
    }
    if (transparent && bitmap && !shape.picture_.isNull())
        shape.picture_ = MakeTransparent(shape.picture_, transparentColour);
    shape.update();
}

void PaintShapePicture(PictureShape& shape, QPainter& painter) {
    const QImage& picture = shape.picture();
    if (picture.isNull()) return;
    const QRect r = shape.pictureRect();
    if (shape.setup().stretch || shape.setup().keepSize)
        painter.drawImage(r, picture);
    else
        painter.drawImage(QPoint(0, 0), picture);
}
