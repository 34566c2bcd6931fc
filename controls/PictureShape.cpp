#include "controls/PictureShape.h"

#include "controls/pictures/PictureLoader.h"

#include <QPainter>

PictureShape::PictureShape(QWidget* parent) : QWidget(parent) {}

QRect PictureShape::pictureRect() const {
    const int w = width(), h = height();
    if (stretch) return QRect(w / 8, h / 8, w - 2 * (w / 8), h - 2 * (h / 8));
    if (keepSize) return QRect(1, 1, w - 2, h - 2);
    return QRect(0, 0, picture.width(), picture.height());
}

void PictureShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintShapePicture(*this, p);
}

void LoadShapePicture(PictureShape& shape, const QString& pictureText, int transparentColour, bool transparent) {
    shape.picture = QImage();
    bool bitmap = false;
    if (pictureText.startsWith(u'R')) {
        const QString name = pictureText.mid(1);
        bitmap = pictureText.size() > 2 && pictureText.at(2).toUpper() == u'B';
        // Bitmaps of the resources are always keyed on blue.
        LoadPicture(shape.picture, bitmap ? 'B' : 'P', u"R"_qs + name, kPictureTransparent,
                    bitmap ? kBlueKeyColour : transparentColour, QString());
    } else if (!pictureText.isEmpty()) {
        const QChar letter = pictureText.at(0).toUpper();
        const QString file = pictureText.mid(1);
        if (letter == u'B' || letter == u'J' || letter == u'P') {
            bitmap = letter == u'B';
            shape.picture.load(file);
        }
    }
    shape.pictureSet = true;
    if (!shape.keepSize && !shape.picture.isNull()) {
        shape.pictureWidth = shape.picture.width();
        shape.pictureHeight = shape.picture.height();
        shape.resize(shape.pictureWidth, shape.pictureHeight);
    }
    if (transparent && bitmap && !shape.picture.isNull())
        shape.picture = MakeTransparent(shape.picture, transparentColour);
    shape.update();
}

void PaintShapePicture(PictureShape& shape, QPainter& painter) {
    if (shape.picture.isNull()) return;
    const QRect r = shape.pictureRect();
    if (shape.stretch || shape.keepSize)
        painter.drawImage(r, shape.picture);
    else
        painter.drawImage(QPoint(0, 0), shape.picture);
}
