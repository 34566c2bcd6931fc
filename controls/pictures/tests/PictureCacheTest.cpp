// The decoded-picture cache: once per file and look, anew when the file changes.
#include "controls/pictures/PictureCache.h"
#include "controls/pictures/PictureLoader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A w x h bitmap: blue (the key colour) at the top left, red elsewhere.
bool WriteBitmap(const QString& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    return image.save(path, "BMP");
}

} // namespace

TEST(PictureCache, DecodesEachFileAndLookOnceAndAnewWhenTheFileChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Lampe.bmp"));
    ASSERT_TRUE(WriteBitmap(path, 8, 6));
    ClearPictureCache();
    const long before = PictureDecodes();

    // Shown with its key colour transparent, as state pictures are, ten times.
    for (int i = 0; i < 10; ++i) {
        QImage image;
        ASSERT_TRUE(LoadPicture(image, ' ', QStringLiteral("Lampe.bmp"), kPictureTransparent, kBlueKeyColour,
                                dir.path()));
        ASSERT_EQ(image.size(), QSize(8, 6));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
    }
    EXPECT_EQ(PictureDecodes() - before, 1);

    // The same file in another look is a picture of its own: opaque.
    QImage plain;
    ASSERT_TRUE(LoadPicture(plain, ' ', QStringLiteral("Lampe.bmp"), 0, kBlueKeyColour, dir.path()));
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 255);
    EXPECT_EQ(PictureDecodes() - before, 2);

    // A changed file is read again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(WriteBitmap(path, 12, 9));
    QImage changed;
    ASSERT_TRUE(CachedPicture(changed, path, "BMP", kBlueKeyColour));
    EXPECT_EQ(changed.size(), QSize(12, 9));
    EXPECT_EQ(PictureDecodes() - before, 3);

    // A file gone fails and leaves nothing behind to be shown from the cache.
    ASSERT_TRUE(QFile::remove(path));
    QImage gone;
    EXPECT_FALSE(CachedPicture(gone, path, "BMP", kBlueKeyColour));
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(LoadPicture(gone, ' ', QStringLiteral("Lampe.bmp"), kPictureTransparent, kBlueKeyColour,
                             dir.path()));
}

TEST(PictureCache, ResourcesDecodeOnce) {
    ClearPictureCache();
    const long before = PictureDecodes();
    for (int i = 0; i < 5; ++i) {
        QImage on;
        ASSERT_TRUE(LoadPicture(on, ' ', QStringLiteral("RUP_BulbSe"), 0, kBlueKeyColour, QString()));
        ASSERT_FALSE(on.isNull());
    }
    EXPECT_EQ(PictureDecodes() - before, 1);
}
