// A shape of the view editor that carries a picture: keep-size, stretch and
// picture-set flags; the picture is loaded from a picture text ("R" + resource
// name, or a type letter 'B', 'J' or 'P' followed by a file name).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class PictureShape : public QWidget {
public:
    explicit PictureShape(QWidget* parent = nullptr);

    QImage picture;
    bool keepSize = false;
    bool stretch = false;
    bool pictureSet = false;
    int pictureWidth = 0;
    int pictureHeight = 0;

    // The rectangle PaintShapePicture draws the picture into.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Loads the picture text into the shape's picture and repaints it. Unless keepSize
// is set the shape takes the picture's size. A bitmap is made transparent with the
// key colour (stored BGR value) when transparent is set. A text that loads nothing
// leaves an empty picture.
void LoadShapePicture(PictureShape& shape, const QString& pictureText, int transparentColour, bool transparent);
// Draws the shape's picture on the painter: stretched into the rectangle shrunk by
// an eighth a side (stretch), into the rectangle inset by one pixel (keepSize), else
// unscaled at the top left.
void PaintShapePicture(PictureShape& shape, QPainter& painter);
