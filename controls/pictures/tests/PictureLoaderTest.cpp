/*
 * Checks how picture texts are turned into images, from built-in resources and from files in a
 * directory. One helper gathers the picture names from a catalogue and a table, and the first test
 * loads each of them, so a name listed without its picture fails there. The other tests use small
 * tables that keep two outcomes apart: what the load call returns, and whether the image holds a
 * picture afterwards. These can differ, since a call may return true and still leave the image
 * empty. Transparency is read from the alpha of single pixels.
 */
#include "controls/pictures/PictureLoader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every picture the state-picture table and the picture catalogue name.
QStringList allPictureNames() {
    // Has to come before the first ":/" path is opened, as Qt finds a resource file only once its
    // data is registered.
    InitPictureResources();
    QStringList names;
    QFile catalogue(QStringLiteral(":/TEXT/ICONSRESLIST"));
    EXPECT_TRUE(catalogue.open(QIODevice::ReadOnly));
    // The name is the part of a line before its first ';', and the rest of the line is ignored.
    for (const QByteArray& line : catalogue.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) names << QString::fromLatin1(line.left(line.indexOf(';')));
    // Read from the source tree and not from the resources, so the test needs that tree in place
    // when it runs.
    QFile table(QStringLiteral(HA_SOURCE_DIR "/controls/pictures/pictures/PictureNames.txt"));
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    static const QRegularExpression counted(QStringLiteral("^(.*)#(\\d+)\\+$"));
    for (const QByteArray& raw : table.readAll().split('\n')) {
        // Trimming also drops a '\r' at the line end, which would otherwise keep the pattern's
        // closing '+' from matching.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
        const auto m = counted.match(line);
        // A counted line such as "Eye#3+" stands for Eye1, Eye2 and Eye3. On other lines the last
        // character is a placeholder: "Lamp+" becomes Lampa and Lampe.
        if (m.hasMatch())
            for (int i = 1; i <= m.captured(2).toInt(); ++i)
                names << m.captured(1) + QString::number(i);
        else
            names << line.chopped(1) + u'a' << line.chopped(1) + u'e';
    }
    return names;
}

// Only alpha 0 counts, so a half-transparent pixel is not transparent here. The point must lie
// inside the image, because QImage::pixel is undefined elsewhere.
bool transparentAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) == 0;
}

} // namespace

TEST(PictureLoader, EveryNamedPictureLoadsAndBitmapsAreTransparent) {
    const QStringList names = allPictureNames();
    // Keeps the loop below from passing after checking next to nothing, should the lists be read
    // as empty or short. Names found twice count twice.
    EXPECT_GT(names.size(), 177);
    for (const QString& name : names) {
        QImage image;
        ASSERT_TRUE(LoadPicture(image, ' ', u'R' + name, 0, kBlueKeyColour, QString())) << qPrintable(name);
        ASSERT_FALSE(image.isNull()) << qPrintable(name);
        // The "UB_" pictures come out transparent with mode 0, whereas a bitmap file needs
        // kPictureTransparent for that, as FileSpecs shows.
        if (name.startsWith(QLatin1String("UB_"))) {
            EXPECT_TRUE(transparentAt(image, 0, 0)) << qPrintable(name);
        }
    }
    // The off and on pictures of one device differ.
    QImage off, on;
    // The results are not checked here, but if both loads failed, two null images would compare
    // equal and the check below would fail.
    LoadPicture(off, ' ', QStringLiteral("RUP_BulbSa"), 0, kBlueKeyColour, QString());
    LoadPicture(on, ' ', QStringLiteral("RUP_BulbSe"), 0, kBlueKeyColour, QString());
    EXPECT_NE(off, on);
}

// A state picture shows its device and state without writing: neither its own name
// nor a state word, which would caption an object in a view with the picture's name.
TEST(PictureLoader, StatePicturesCarryNoWriting) {
    InitPictureResources();
    // Uses EXPECT because ASSERT cannot leave a lambda that returns a value. After a failed load
    // the caller still gets the image, possibly null.
    const auto resource = [](const char* name) {
        QImage image;
        EXPECT_TRUE(LoadPicture(image, ' ', u'R' + QString::fromLatin1(name), 0, kBlueKeyColour, QString()))
            << name;
        return image;
    };
    // Pictures of one kind and state differ by their names only.
    const std::pair<const char*, const char*> sameLook[] = {{"UP_BulbSa", "UP_BulbLa"},
                                                            {"UP_BulbSe", "UP_BulbLe"},
                                                            {"UP_DoorContacta", "UP_WinContacta"},
                                                            {"UP_DoorContacte", "UP_WinContacte"}};
    for (const auto& [first, second] : sameLook)
        EXPECT_EQ(resource(first), resource(second)) << first << " and " << second;
    // Nothing in the corner above the device, where a state word would stand.
    for (const char* name : {"UP_BulbLa", "UP_DoorContacta"}) {
        // The size is asserted before the scan so that columns 50 to 63 and rows 0 to 9 surely lie
        // inside the picture.
        const QImage image = resource(name);
        ASSERT_EQ(image.size(), QSize(64, 64)) << name;
        for (int y = 0; y < 10; ++y)
            for (int x = 50; x < 64; ++x)
                ASSERT_TRUE(transparentAt(image, x, y)) << name << " at " << x << ',' << y;
    }
}

TEST(PictureLoader, ResourceSpecs) {
    // result is the return value, loaded says whether the image is non-null afterwards. All four
    // combinations occur in the rows.
    struct Case {
        const char* pictureText;
        char letter;
        bool result;
        bool loaded;
    } cases[] = {
        {"RUB_Z_DaemSen_a", ' ', true, true}, // other spelling of UB_Z_DAEMSEN_a
        {"RUP_BULBSE", ' ', true, true},
        {"rup_bulbse", ' ', true, false},  // no "R": the second character 'u' is no type
        {"UP_BulbSe", ' ', true, true},    // no "R"
        {"RUP_BulbSe", 'B', false, false}, // no bitmap of that name
        {"RUP_NoSuchPicture", ' ', false, false},
        {"RU_Aktor_Schalter", ' ', true, false}, // second character '_' loads nothing
        {"RU_Aktor_Schalter", 'J', true, true},
        {"RUP_BulbSe", 'X', true, false},
        {"   ", ' ', false, true}, // a blank picture text leaves the picture as it was
    };
    for (const Case& c : cases) {
        // Starts as a non-null image on purpose: only then does a null image afterwards prove that
        // the call emptied it, and a blank text prove that it was left alone.
        QImage image(4, 4, QImage::Format_RGB32);
        EXPECT_EQ(LoadPicture(image, c.letter, QString::fromLatin1(c.pictureText), 0, kBlueKeyColour, QString()),
                  c.result)
            << c.pictureText;
        EXPECT_EQ(!image.isNull(), c.loaded) << c.pictureText;
    }
    QImage bitmap;
    ASSERT_TRUE(LoadPicture(bitmap, ' ', QStringLiteral("RUB_Z_Eye_1"), 0, kBlueKeyColour, QString()));
    EXPECT_TRUE(bitmap.hasAlphaChannel());

    // With kPictureTestOnly no image is needed and the result tells whether the picture exists.
    // Without that mode a null image fails even for a name that exists.
    EXPECT_TRUE(LoadPictureSpec(nullptr, ' ', QStringLiteral("RUP_BulbSe"), kPictureTestOnly, kBlueKeyColour,
                                QString()));
    EXPECT_FALSE(LoadPictureSpec(nullptr, ' ', QStringLiteral("RUP_Nothing"), kPictureTestOnly,
                                 kBlueKeyColour, QString()));
    EXPECT_FALSE(LoadPictureSpec(nullptr, ' ', QStringLiteral("RUP_BulbSe"), 0, kBlueKeyColour, QString()));
}

TEST(PictureLoader, FileSpecs) {
    QTemporaryDir dir;
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0)); // key colour 0x0000FF in stored (BGR) form
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.bmp")), "BMP"));
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png")), "PNG"));
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.jpg")), "JPG"));
    // PNG bytes under a .gif name: the content is readable, so the empty image expected below
    // comes from the extension.
    QFile::copy(dir.filePath(QStringLiteral("red.png")), dir.filePath(QStringLiteral("red.gif")));
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // An absolute path with backslashes and an upper-case extension, which must still be found
    // although a directory is passed as well.
    const QString windowsPath = QString(dir.filePath(QStringLiteral("red.PNG"))).replace(u'/', u'\\');
    // Needed where file names are case-sensitive. Elsewhere red.PNG already exists and QFile::copy
    // refuses to overwrite it, which does no harm.
    QFile::copy(dir.filePath(QStringLiteral("red.png")), dir.filePath(QStringLiteral("red.PNG")));

    struct Case {
        QString pictureText;
        char mode;
        bool result;
        bool loaded;
        bool transparent;
    } cases[] = {
        {QStringLiteral("red.bmp"), 0, true, true, false},
        {QStringLiteral("red.bmp"), kPictureTransparent, true, true, true},
        {QStringLiteral("red.png"), kPictureTransparent, true, true, false},
        {QStringLiteral("red.jpg"), 0, true, true, false},
        {windowsPath, 0, true, true, false},
        {QStringLiteral("red.gif"), 0, true, false, false},
        {QStringLiteral("broken.png"), 0, false, false, false},
        {QStringLiteral("missing.png"), 0, false, false, false},
    };
    for (const Case& c : cases) {
        QImage image;
        // The letter is 'P' for every row, also for .bmp and .jpg, so it does not decide the
        // format. The key colour covers the whole picture, so any pixel can be probed.
        EXPECT_EQ(LoadPicture(image, 'P', c.pictureText, c.mode, 0x0000FF, dir.path()), c.result)
            << qPrintable(c.pictureText);
        EXPECT_EQ(!image.isNull(), c.loaded) << qPrintable(c.pictureText);
        // A null image has no pixels to probe, so the transparent column means nothing in rows
        // that load nothing.
        if (c.loaded) {
            EXPECT_EQ(transparentAt(image, 3, 3), c.transparent) << qPrintable(c.pictureText);
        }
    }
}

