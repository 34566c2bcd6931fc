// A new placement on a view lands beside the objects already there, never on one of
// them; objects of other views do not count.
#include "config/viewedit/ViewObjectRules.h"
#include "config/viewedit/tests/ViewFixture.h"

#include <QRect>

#include <gtest/gtest.h>

namespace quintor {

namespace {

TEST(FreeViewSpot, ANewPlacementLandsBesideTheObjectsOfItsView) {
    ViewFixture fx;
    const QSize size(64, 32);
    // An empty view: the corner.
    EXPECT_EQ(FreeViewSpot(fx.m, u"Haus"_s, size, nullptr), QPoint(5, 5));
    // The lamp in the corner, a gauge beside it, a big frame on another view.
    fx.object(u"Lampe"_s, u'U', u"Haus"_s, QRect(5, 5, 64, 48));
    fx.object(u"Temp"_s, u'N', u"Haus"_s, QRect(80, 5, 100, 30));
    fx.object(u"Garten"_s, u'N', u"Garten"_s, QRect(0, 0, 600, 400));
    TPSObj* added = fx.object(u"Neu"_s, u'U', u"Haus"_s, QRect(5, 5, 64, 32));
    const QPoint spot = FreeViewSpot(fx.m, u"Haus"_s, size, added);
    const QRect box(spot, size);
    for (const QRect taken : {QRect(5, 5, 64, 48), QRect(80, 5, 100, 30)})
        EXPECT_FALSE(box.intersects(taken)) << spot.x() << ',' << spot.y();
    EXPECT_EQ(spot, QPoint(185, 5)); // right of the two, on the first row
    // The other view's frame leaves its own view's corner free.
    EXPECT_EQ(FreeViewSpot(fx.m, u"Garten"_s, size, nullptr).y() >= 5, true);
    EXPECT_FALSE(QRect(FreeViewSpot(fx.m, u"Garten"_s, size, nullptr), size).intersects(QRect(0, 0, 600, 400)));
}

} // namespace

} // namespace quintor
