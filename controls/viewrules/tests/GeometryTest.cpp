/*
 * Pins the view editor's geometry with small worked numbers: spacing and equalising boxes, moving
 * on a grid, resizing by handles, first placement and marking. The functions work on plain values,
 * and EqualSpacing and SameSize change the vector they are given. Where one result feeds the next,
 * the tests chain them: the dead zone goes into GridMove, the handle positions into
 * ResizeByHandle.
 */
#include "controls/viewrules/Geometry.h"

#include <gtest/gtest.h>

TEST(EqualSpacing, GapTruncatesAndTheLastMayMove) {
    struct Case {
        int lastTop;
        int middleTop;
        int newLastTop;
    } cases[] = {{100, 50, 100}, {101, 50, 100}, {102, 51, 102}};
    // With last top 101 the boxes span 0 to 121 and fill 60, so the gap is 61 / 2 = 30: the middle
    // goes to 0 + 20 + 30 = 50 and the last to 100, one less than before. At 102 the gap is 31 and
    // the last stays.
    for (const Case& c : cases) {
        // Given out of order: the rule sorts by top and keeps the vector's order.
        std::vector<Box> boxes{{0, c.lastTop, 5, 20}, {0, 0, 5, 20}, {0, 10, 5, 20}};
        EqualSpacing(boxes, Axis::Vertical);
        EXPECT_EQ(boxes[1].top, 0) << c.lastTop;
        EXPECT_EQ(boxes[2].top, c.middleTop) << c.lastTop;
        EXPECT_EQ(boxes[0].top, c.newLastTop) << c.lastTop;
    }
}

TEST(EqualSpacing, TwoBoxesStayAndHorizontalUsesLeftAndWidth) {
    std::vector<Box> two{{0, 0, 5, 20}, {0, 90, 5, 20}};
    EqualSpacing(two, Axis::Vertical);
    EXPECT_EQ(two[1].top, 90);
    std::vector<Box> row{{0, 7, 20, 5}, {10, 7, 20, 5}, {100, 7, 20, 5}};
    EqualSpacing(row, Axis::Horizontal);
    EXPECT_EQ(row[1].left, 50);
    EXPECT_EQ(row[1].top, 7);
    // Overlapping boxes: a negative gap truncates towards zero.
    std::vector<Box> tight{{0, 0, 5, 50}, {0, 10, 5, 50}, {0, 20, 5, 50}};
    EqualSpacing(tight, Axis::Vertical);
    // The span of 70 less 150 of boxes is -80, shared by two gaps of -40.
    EXPECT_EQ(tight[1].top, 50 - 40);
}

TEST(SameSize, SmallestAndLargest) {
    std::vector<Box> none;
    SameSize(none, SizeRule::MaxWidth);
    EXPECT_TRUE(none.empty());
    const std::vector<Box> start{{0, 0, 30, 12}, {0, 0, 80, 40}};
    const struct {
        SizeRule rule;
        Box a, b;
    } cases[] = {{SizeRule::MinWidth, {0, 0, 30, 12}, {0, 0, 30, 40}},
                 {SizeRule::MaxWidth, {0, 0, 80, 12}, {0, 0, 80, 40}},
                 {SizeRule::MinHeight, {0, 0, 30, 12}, {0, 0, 80, 12}},
                 {SizeRule::MaxHeight, {0, 0, 30, 40}, {0, 0, 80, 40}}};
    for (const auto& c : cases) {
        // Each rule needs a fresh copy, since SameSize works in place.
        std::vector<Box> b = start;
        SameSize(b, c.rule);
        EXPECT_EQ(b[0], c.a);
        EXPECT_EQ(b[1], c.b);
    }
}

TEST(Grid, DeadZoneAtCreationAndAfterAChange) {
    const struct {
        int grid, created, changed;
    } cases[] = {{0, 0, 0}, {10, 10, 10}, {20, 20, 20}, {40, 35, 30}, {60, 45, 30}, {100, 35, 30}};
    // Grid 20 is still its own zone; 40 gives 40 / 2 + 15 = 35 when the frame is made and 30 after
    // a change.
    for (const auto& c : cases) {
        EXPECT_EQ(MoveDeadZone(c.grid, false), c.created) << c.grid;
        EXPECT_EQ(MoveDeadZone(c.grid, true), c.changed) << c.grid;
    }
}

TEST(Grid, MovesSnapTowardsZeroOutsideTheDeadZone) {
    const struct {
        int grid, dx, dy;
        MoveStep expect;
    } cases[] = {
        {10, 5, 0, {false, 33, 47}},  // inside the dead zone
        {10, 12, 0, {true, 40, 40}},  // 45/47 rounded down
        {10, 0, -12, {true, 30, 30}}, // 33/35
        {0, 5, 1, {true, 38, 48}},    // no grid: pixel by pixel
        {1, 1, 1, {true, 34, 48}},
    };
    for (const auto& c : cases) {
        // One distance reaching the zone is enough, and then both coordinates snap: dx 12 with dy
        // 0 still takes top from 47 to 40.
        const MoveStep s = GridMove(33, 47, c.dx, c.dy, c.grid, MoveDeadZone(c.grid, false));
        EXPECT_EQ(s.moved, c.expect.moved) << c.grid << " " << c.dx;
        EXPECT_EQ(s.left, c.expect.left) << c.grid << " " << c.dx;
        EXPECT_EQ(s.top, c.expect.top) << c.grid << " " << c.dx;
    }
}

TEST(Grid, SizeCorrection) {
    const struct {
        int in, out;
        bool warned;
    } cases[] = {{0, 0, false}, {1, 2, true}, {2, 2, false}, {100, 100, false}, {101, 100, false}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a case fails unless CorrectedGridSize
        // writes it, false included.
        bool warned = !c.warned;
        EXPECT_EQ(CorrectedGridSize(c.in, &warned), c.out) << c.in;
        EXPECT_EQ(warned, c.warned) << c.in;
    }
}

// Dragging the left edge must keep the right one in place: left 105 with width 35 still ends at
// 140.
TEST(Frame, HandlesAndResizingNeverBelowTenByTen) {
    const Box c{100, 50, 40, 20};
    const auto h = HandlePositions(c, 5);
    EXPECT_EQ(h[0].left, 98);
    EXPECT_EQ(h[0].top, 48);
    EXPECT_EQ(h[3].left, 137);
    EXPECT_EQ(h[3].top, 68);
    EXPECT_EQ(h[6].top, 58);
    // Bottom-right handle dragged 15 right and 5 down from its press point (2, 2).
    EXPECT_EQ(ResizeByHandle(c, 3, 17, 7, 2, 2, h[3]), (Box{100, 50, 53, 23}));
    // Left edge dragged 5 right.
    EXPECT_EQ(ResizeByHandle(c, 6, 7, 2, 2, 2, h[6]), (Box{105, 50, 35, 20}));
    // Dragged far inwards: clamped.
    const Box small = ResizeByHandle(c, 3, -200, -200, 2, 2, h[3]);
    EXPECT_EQ(small.width, 10);
    EXPECT_EQ(small.height, 10);
    // The top-left handle is pulled past the opposite corner; the lower limit is checked, not
    // where the box ends up.
    const Box tl = ResizeByHandle(c, 0, 200, 200, 2, 2, h[0]);
    EXPECT_GE(tl.width, 10);
    EXPECT_GE(tl.height, 10);
}

// The figures fit one text height added on each side: 100 + 2 * 12 = 124 and 12 + 2 * 12 = 36. For
// the last case 20 + 2 * 4 = 28 is raised to 30.
TEST(Placement, FirstSizeFromTheCaption) {
    EXPECT_EQ(FirstPlacementBox(5, 6, 100, 12), (Box{5, 6, 124, 36}));
    EXPECT_EQ(FirstPlacementBox(0, 0, 4, 3), (Box{0, 0, 30, 30})); // height 9 becomes 30, not 10
    EXPECT_EQ(FirstPlacementBox(0, 0, 20, 4), (Box{0, 0, 30, 12}));
}

TEST(Marking, TopLeftStrictlyInsideTheRectangle) {
    const Box b{10, 10, 50, 50};
    // Just the corner (10, 10) counts: the box itself reaches to 60, far outside the rectangle.
    EXPECT_TRUE(TopLeftStrictlyInside(5, 5, 11, 11, b));
    EXPECT_FALSE(TopLeftStrictlyInside(10, 5, 20, 20, b)); // on the edge
    EXPECT_FALSE(TopLeftStrictlyInside(20, 20, 5, 5, b));  // drawn upwards and leftwards
}
