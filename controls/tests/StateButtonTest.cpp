/*
 * Checks what the image widget, the object state panel and the colour button show, largely by
 * painting them into an image and reading pixels. Test pictures are written to a temporary folder,
 * so their sizes and colours are known exactly. The panel tests describe states in the setup
 * strings, then call showValue, where state 0 picks the entry numbered 1. Paints and picture
 * decodes are counted to show that a burst of values costs little; cache and decode counter are
 * shared by the whole process, so the test clears the one and takes differences of the other.
 */
#include "controls/ColorButton.h"
#include "testsupport/PaintCounter.h"
#include "controls/ImageWidget.h"
#include "controls/ObjectStatePanel.h"
#include "controls/StoredColor.h"
#include "controls/pictures/PictureCache.h"
#include "testsupport/qt/WidgetTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// QImage::save picks the format from the file name's extension, so the name has to carry one. PNG
// is lossless and RGB32 has no transparency, so the colour comes back exactly.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, QColor c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

} // namespace

TEST(ImageWidget, LoadersFitThePicture) {
    testApp();
    QTemporaryDir dir;
    writePicture(dir, QStringLiteral("big.png"), {300, 200}, Qt::green);
    writePicture(dir, QStringLiteral("small.png"), {50, 50}, Qt::green);
    ImageWidget w;
    w.resize(100, 100);
    // The leading P is not part of the file name: "Pbig.png" loads big.png from the given folder.
    ASSERT_TRUE(LoadImage(QStringLiteral("Pbig.png"), w, dir.path()));
    EXPECT_TRUE(w.stretch());
    // 300 by 200 shrinks to a third: 100 wide and 66 high, cut down from 66.67. The rest is shared
    // above and below, (100 - 66) / 2 = 17.
    EXPECT_EQ(w.pictureRect(), QRect(0, 17, 100, 66));
    ASSERT_TRUE(LoadImage(QStringLiteral("Psmall.png"), w, dir.path()));
    EXPECT_FALSE(w.stretch());
    // A picture that already fits keeps its size and is only centred, (100 - 50) / 2 = 25 on both
    // axes.
    EXPECT_EQ(w.pictureRect(), QRect(25, 25, 50, 50));
    // Unknown extension: nothing loaded, no error.
    EXPECT_TRUE(LoadImage(QStringLiteral("Xpic.gif"), w, dir.path()));
    // A missing file and a blank name return false, while the unknown extension above returned
    // true. A true result is therefore no proof that a new picture was loaded.
    EXPECT_FALSE(LoadImage(QStringLiteral("Pmissing.png"), w, dir.path()));
    EXPECT_FALSE(LoadImage(QStringLiteral("  "), w, dir.path()));
    // This name is found without a picture folder, unlike the names beginning with P above.
    ASSERT_TRUE(LoadImage(QStringLiteral("RUP_BulbSe"), w, QString()));
    EXPECT_FALSE(w.picture().isNull());
}

TEST(ObjectStatePanel, TextFieldColoursByState) {
    testApp();
    ObjectStatePanel p;
    p.resize(160, 48);
    ObjectStatePanel::Setup setup;
    setup.objBez = QStringLiteral("Flur");
    setup.typInfo = QStringLiteral("Licht;1Z:Aus;2Z:Ein");
    setup.mode = 2;
    p.setup(setup);
    struct Case { int state; const char* text; QColor colour; };
    // State 0 takes the text after "1Z:" and state 1 the one after "2Z:". State 2 has no entry, so
    // its text is empty and the field goes back to green.
    for (const Case c : {Case{0, "Aus", QColor(0, 255, 0)}, Case{1, "Ein", QColor(255, 0, 0)},
                         Case{2, "", QColor(0, 255, 0)}}) {
        p.showValue(c.state);
        EXPECT_EQ(p.valueText(), QString::fromUtf8(c.text));
        EXPECT_EQ(p.field()->caption(), QString::fromUtf8(c.text));
        const QImage img = grabImage(p);
        // Three pixels in from the corner lies past the field's edge and clear of its centre, so
        // the background colour is read.
        const QPoint corner = p.field()->geometry().topLeft() + QPoint(3, 3);
        EXPECT_EQ(pixel(img, corner.x(), corner.y()), c.colour) << c.state;
    }
    EXPECT_EQ(p.topText(), QStringLiteral("Flur"));
}

TEST(ObjectStatePanel, PicturesFromThePictureFolder) {
    testApp();
    QTemporaryDir dir;
    writePicture(dir, QStringLiteral("on.png"), {10, 10}, Qt::blue);
    ObjectStatePanel p;
    p.resize(160, 48);
    ObjectStatePanel::Setup setup;
    setup.bitmapDir = dir.path();
    setup.typInfo = QStringLiteral("X;1Z:Aus;2Z:Ein");
    // Pictures are numbered like the texts. The second one names a file that does not exist, to
    // show what a failed load leaves behind.
    setup.typInfoB = QStringLiteral("X;1B:Pon.png;2B:Pnowhere.png");
    setup.mode = 1;
    p.setup(setup);
    p.showValue(0);
    EXPECT_EQ(p.image()->picture().size(), QSize(10, 10));
    EXPECT_FALSE(p.image()->stretch()); // smaller pictures are not enlarged
    p.showValue(1); // cannot be loaded: the previous picture stays
    EXPECT_EQ(p.image()->picture().size(), QSize(10, 10));
    // The text follows the new state even though its picture could not be loaded, so picture and
    // text can belong to different states.
    EXPECT_EQ(p.valueText(), QStringLiteral("Ein"));
}

// Values pushed faster than the window paints: the panel is painted once for all
// of them, and each state's picture is decoded once, not once per value.
TEST(ObjectStatePanel, ManyValuesPaintOnceAndDecodeEachPictureOnce) {
    testApp();
    QTemporaryDir dir;
    writePicture(dir, QStringLiteral("aus.png"), {10, 10}, Qt::gray);
    writePicture(dir, QStringLiteral("an.png"), {12, 12}, Qt::yellow);
    ObjectStatePanel p;
    p.resize(160, 48);
    ObjectStatePanel::Setup setup;
    setup.objBez = QStringLiteral("Flur");
    setup.bitmapDir = dir.path();
    setup.typInfo = QStringLiteral("X;1Z:Aus;2Z:Ein");
    setup.typInfoB = QStringLiteral("X;1B:Paus.png;2B:Pan.png");
    setup.mode = 1;
    p.setup(setup);
    p.show();
    p.showValue(0);
    // Lets the first paint happen before the counter is attached, so that it is not counted.
    QApplication::processEvents();
    PaintCounter counter(p);
    // State 0 has already been shown, so its picture may be in the cache. Clearing it makes the
    // expected number of decodes exactly two, one for each state.
    ClearPictureCache();
    const long before = PictureDecodes();
    // The states alternate 1, 0, 1, 0 and end with 100 % 2 = 0, which is why the 10 by 10 picture
    // and "Aus" are expected afterwards.
    for (int i = 1; i <= 100; ++i)
        p.showValue(i % 2);
    EXPECT_EQ(counter.paints, 0); // marked, not painted yet
    EXPECT_EQ(PictureDecodes() - before, 2);
    // Qt merges the pending updates of a widget into one paint when the event loop runs.
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(p.image()->picture().size(), QSize(10, 10)); // the last value: state 0
    EXPECT_EQ(p.valueText(), QStringLiteral("Aus"));
    // The same value again changes nothing.
    p.showValue(0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST(ObjectStatePanel, LongHeadlineWidensThePanel) {
    testApp();
    ObjectStatePanel p;
    p.show();
    p.resize(60, 48);
    ObjectStatePanel::Setup setup;
    setup.objBez = QStringLiteral("Ein sehr langer Objektname im Wohnzimmer");
    setup.mode = 2;
    p.setup(setup);
    p.showValue(0);
    // The panel was set to 60 wide, so it must have grown by itself. Text widths depend on the
    // installed fonts, hence a comparison with the measured headline and no fixed number.
    EXPECT_GT(p.width(), PanelBase::textWidth(p.headFont().font(), p.setup().objBez));
}

TEST(ColorButton, FaceAndPressedShift) {
    testApp();
    ColorButton b;
    b.resize(80, 30);
    b.setFaceColor(stored::clRed);
    b.setText(QStringLiteral("Tor"));
    QImage up = grabImage(b);
    EXPECT_EQ(pixel(up, 2, 2), QColor(255, 0, 0));
    // The button's last pixel is 79, 29. One pixel further in is still edge while the button is
    // up, and becomes face when it is pressed.
    EXPECT_NE(pixel(up, 78, 28), QColor(255, 0, 0));
    b.setDown(true);
    QImage down = grabImage(b);
    EXPECT_EQ(pixel(down, 78, 28), QColor(255, 0, 0));               // face moved by one pixel
    EXPECT_EQ(pixel(down, 0, 0), StoredColorToQColor(stored::clBtnShadow)); // shadow outline
    EXPECT_NE(pixel(down, 1, 1), QColor(255, 0, 0));
}

TEST(ColorButton, DisabledCaptionIsEmbossed) {
    testApp();
    ColorButton b;
    b.resize(80, 30);
    b.setFaceColor(stored::clSilver);
    b.setText(QStringLiteral("HHHH"));
    // The inner rectangle leaves out the button's edges, whose light lines could be counted as
    // white. The disabled caption adds a white copy of the letters, so the count has to rise
    // clearly, by more than 5.
    const int whiteEnabled = countColour(grabImage(b), Qt::white, QRect(5, 5, 70, 20));
    b.setEnabled(false);
    EXPECT_GT(countColour(grabImage(b), Qt::white, QRect(5, 5, 70, 20)), whiteEnabled + 5);
}

TEST(ColorButton, RealDoubleClickGivesTwoClicks) {
    testApp();
    ColorButton b;
    b.resize(80, 30);
    b.show();
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    const QPointF at(10, 10);
    // The buttons argument is the state after the event, as Qt defines it: left on a press, none
    // on a release.
    auto send = [&](QEvent::Type t, Qt::MouseButtons buttons) {
        QMouseEvent e(t, at, b.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // On a quick second press Qt sends this event in place of MouseButtonPress. It must count as a
    // press, or the release after it would give no second click.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(clicks, 2);
}
