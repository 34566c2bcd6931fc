// A shape of the view editor that carries a picture: keep-size, stretch and
// picture-set flags; the picture is loaded from a picture text ("R" + resource
// name, or a type letter 'B', 'J' or 'P' followed by a file name).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class PictureShape : public QWidget {
public:
    struct Setup {
        bool keepSize = false; // the shape keeps its size when a picture loads
        bool stretch = false;
    };

    explicit PictureShape(QWidget* parent = nullptr);

    void setup(const Setup& s);
    const Setup& setup() const { return setup_; }
    // The picture LoadShapePicture loaded; set once a picture text was loaded.
    const QImage& picture() const { return picture_; }
    bool pictureSet() const { return pictureSet_; }
    // The size of the last picture loaded without keep-size.
    int pictureWidth() const { return pictureWidth_; }
    int pictureHeight() const { return pictureHeight_; }

    // The rectangle PaintShapePicture draws the picture into.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend void LoadShapePicture(PictureShape&, const QString&, int, bool);
    Setup setup_;
    QImage picture_;
    bool pictureSet_ = false;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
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
