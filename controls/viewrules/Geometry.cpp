/*
 * Calculates positions and sizes for arranging, moving, resizing and first placing controls, using
 * plain integers and no widgets. EqualSpacing and SameSize change the given boxes in place, while
 * the other functions return their result. HandlePositions and ResizeByHandle share one numbering
 * of the eight handles and must be changed together.
 */
#include "controls/viewrules/Geometry.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

int& Pos(Box& b, Axis a) { return a == Axis::Vertical ? b.top : b.left; }
int& Extent(Box& b, Axis a) { return a == Axis::Vertical ? b.height : b.width; }

} // namespace

void EqualSpacing(std::vector<Box>& boxes, Axis axis) {
    const int n = static_cast<int>(boxes.size());
    if (n < 3) return;
    // Sorting indexes instead of boxes leaves the caller's vector in its order.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Selection sort: the first smallest remaining value goes to each place in turn.
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (Pos(boxes[order[j]], axis) < Pos(boxes[order[best]], axis)) best = j;
        // The swap can reverse boxes at equal positions: 5, 5, 1 gives the index order 2, 1, 0. A
        // stable sort would arrange them differently.
        std::swap(order[i], order[best]);
    }
    Box& first = boxes[order.front()];
    Box& last = boxes[order.back()];
    long sum = 0;
    for (int i : order) sum += Extent(boxes[i], axis);
    // The division drops the remainder. Four boxes of 10 spread from 0 to 110 get (110 - 40) / 3 =
    // 23 and start at 0, 33, 66 and 99, so the last one moves by one. The gap is negative when the
    // boxes need more room than they span.
    const long gap = (static_cast<long>(Pos(last, axis)) + Extent(last, axis) - Pos(first, axis) - sum) / (n - 1);
    for (int i = 1; i < n; ++i) {
        Box& prev = boxes[order[i - 1]];
        Pos(boxes[order[i]], axis) = static_cast<int>(Pos(prev, axis) + Extent(prev, axis) + gap);
    }
}

void SameSize(std::vector<Box>& boxes, SizeRule rule) {
    if (boxes.empty()) return;
    const bool width = rule == SizeRule::MinWidth || rule == SizeRule::MaxWidth;
    const bool largest = rule == SizeRule::MaxWidth || rule == SizeRule::MaxHeight;
    int target = largest ? 0 : 99999;
    for (const Box& b : boxes) {
        const int v = width ? b.width : b.height;
        target = largest ? std::max(target, v) : std::min(target, v);
    }
    for (Box& b : boxes) (width ? b.width : b.height) = target;
}

int MoveDeadZone(int grid, bool afterGridChange) {
    int zone = grid;
    // Above 20 the zone grows at half the pace of the grid: 40 gives 35, which is cut to 30 after
    // a grid change.
    if (zone > 20) zone = grid / 2 + 15;
    const int cap = afterGridChange ? 30 : 35;
    if (zone > (afterGridChange ? 30 : 50)) zone = cap;
    return zone;
}

MoveStep GridMove(int left, int top, int dx, int dy, int grid, int deadZone) {
    if (grid < 2) return {true, left + dx, top + dy};
    // The step is refused only if both directions stay below the dead zone. Once one passes, both
    // coordinates snap to the grid, even the one that was not dragged.
    if (std::abs(dx) < deadZone && std::abs(dy) < deadZone) return {false, left, top};
    int l = left + dx, t = top + dy;
    // The remainder has the sign of l, so snapping goes towards zero: with a grid of 10, 23
    // becomes 20 and -7 becomes 0.
    l -= l % grid;
    t -= t % grid;
    return {true, l, t};
}

std::array<HandlePos, 8> HandlePositions(const Box& c, int pointSize) {
    const int h = pointSize / 2;
    const int l = c.left, t = c.top, w = c.width, hh = c.height;
    // Handles 0 to 5 run clockwise from the top left corner to the bottom left one, then come the
    // middles of the left (6) and right (7) sides.
    return {{{l - h, t - h},
             {l + w / 2 - h, t - h},
             {l + w - h - 1, t - h},
             {l + w - h - 1, t + hh - h},
             {l + w / 2 - h, t + hh - h},
             {l - h, t + hh - h},
             {l - h, t + hh / 2 - h},
             {l + w - h - 1, t + hh / 2 - h}}};
}

Box ResizeByHandle(Box c, int handle, int x, int y, int downX, int downY, const HandlePos& hp) {
    auto topEdge = [&] {
        c.top = y + hp.top - downY + 2;
        c.height = c.height + downY - y;
    };
    auto leftEdge = [&] {
        c.left = x + hp.left - downX + 2;
        c.width = c.width + downX - x;
    };
    auto rightEdge = [&] { c.width = x + c.width - downX - 2; };
    auto bottomEdge = [&] { c.height = y + c.height - downY - 2; };
    switch (handle) {
    case 0: topEdge(); leftEdge(); break;
    case 1: topEdge(); break;
    case 2: rightEdge(); topEdge(); break;
    case 3: rightEdge(); bottomEdge(); break;
    case 4: bottomEdge(); break;
    case 5: leftEdge(); bottomEdge(); break;
    case 6: leftEdge(); break;
    case 7: rightEdge(); break;
    default: break;
    }
    // The minimum is applied after the edges have moved and changes only the size, not left or
    // top.
    c.width = std::max(c.width, 10);
    c.height = std::max(c.height, 10);
    return c;
}

int CorrectedGridSize(int value, bool* warned) {
    if (warned) *warned = value == 1;
    // A grid of 1 is raised to 2, because GridMove treats anything below 2 as no grid. Only this
    // case sets the warning; 150 becomes 100 without one.
    if (value == 1) return 2;
    return std::clamp(value, 0, 100);
}

Box FirstPlacementBox(int x, int y, int textWidth, int textHeight) {
    // The text height serves as margin: a text of 50 by 12 gives a box of 74 by 36.
    Box b{x, y, textWidth + 2 * textHeight, 3 * textHeight};
    if (b.width < 30) b.width = 30;
    if (b.height < 10) b.height = 30;
    return b;
}

bool TopLeftStrictlyInside(int left, int top, int right, int bottom, const Box& b) {
    // Only the corner of b counts, not its size, and a corner on the border is outside. The
    // rectangle must be given with left below right and top below bottom, otherwise nothing is
    // inside.
    return left < b.left && b.left < right && top < b.top && b.top < bottom;
}
