// An image control: shows its picture centred, proportional and shrunk to fit when
// stretching is on, unscaled otherwise; transparent pixels show the parent. The
// loaders fill it from a picture text (see controls/pictures/PictureLoader.h).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // On: a picture larger than the control is shrunk proportionally to fit.
    void setStretch(bool on);
    bool stretch() const { return stretch_; }
    // The rectangle the picture is drawn into.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool stretch_ = false;
};

// Loads a picture text into the control and fits it: unscaled when the control is
// at least as large as the picture, else shrunk proportionally. Mode '1' takes the
// type letter of a file text from its first character. A bitmap is made transparent
// with the key colour (stored BGR value). True when no error occurred, also when an
// unknown extension or letter loaded nothing.
bool LoadImagePicture(ImageWidget& control, char typeLetter, const QString& pictureText, char mode,
                      int transparentColour, const QString& defaultDir);
// The picture LoadImagePicture would give the control, without one: show false
// when it would leave the control as it is. Same result.
bool ReadImagePicture(QImage& picture, bool& show, char typeLetter, const QString& pictureText, char mode,
                      int transparentColour, const QString& defaultDir);
// LoadImagePicture with type letter blank, mode '1' and the blue key colour.
bool LoadImage(const QString& pictureText, ImageWidget& control, const QString& defaultDir);
