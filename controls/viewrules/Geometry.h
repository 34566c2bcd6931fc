// Geometry of the view editor: the arranging commands, the grid, the frame's
// handles and its move and resize steps, and the first size of a placement.
#pragma once

#include <array>
#include <vector>

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

enum class Axis { Vertical, Horizontal };

// Same spacing: with at least three boxes, the boxes in the order of their top
// (left) keep the first's place and follow each other with one gap, the total
// free space divided by n - 1 truncating towards zero (the remainder is lost, so
// the last box may move). Fewer boxes stay as they are. Boxes keep their order in
// the vector.
void EqualSpacing(std::vector<Box>& boxes, Axis axis);

enum class SizeRule { MinWidth, MaxWidth, MinHeight, MaxHeight };
// Same width or height: every box gets the smallest (largest) width or height.
// Nothing happens to an empty list.
void SameSize(std::vector<Box>& boxes, SizeRule rule);

// Dead zone of moving with a grid: the grid, above 20 half of it plus 15, at most
// 35 when the frame is made and 30 after a grid change.
int MoveDeadZone(int grid, bool afterGridChange);

// One move step of a framed control by the pointer distance (dx, dy). With a grid of
// 2 or more a step inside the dead zone (both distances below it) moves nothing,
// and the new left and top are rounded towards zero to the grid.
struct MoveStep {
    bool moved = false;
    int left = 0;
    int top = 0;
};
MoveStep GridMove(int left, int top, int dx, int dy, int grid, int deadZone);

// Handles 0 top left, 1 top centre, 2 top right, 3 bottom right, 4 bottom centre,
// 5 bottom left, 6 left centre, 7 right centre: their top-left corners.
struct HandlePos {
    int left = 0;
    int top = 0;
};
std::array<HandlePos, 8> HandlePositions(const Box& control, int pointSize);

// One resize step by handle: (x, y) the pointer in the handle's coordinates,
// (downX, downY) the press point there, handle its own place. The result is never
// below 10 x 10.
Box ResizeByHandle(Box control, int handle, int x, int y, int downX, int downY, const HandlePos& handlePos);

// The grid size the user gave: 1 becomes 2 (warned), 0 means no grid, at most 100.
int CorrectedGridSize(int value, bool* warned);

// First size of a new placement from the caption's text width and height.
Box FirstPlacementBox(int x, int y, int captionTextWidth, int captionTextHeight);

// A box whose top-left corner lies strictly inside the marking rectangle
// (left, top, right, bottom). A rectangle drawn leftwards or upwards holds none.
bool TopLeftStrictlyInside(int left, int top, int right, int bottom, const Box& box);
