// Where the pack's components and their parts are: the icon list's grid, what
// a tab shows, and which component and part lies under a point. Portable, so
// that the renderer, the Win32 host and the headless host agree on every pixel.
#pragma once

#include "pack/Component.h"

namespace pack {

struct Point {
    int x = 0, y = 0;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool Contains(Point p) const { return p.x >= left && p.y >= top && p.x < left + width && p.y < top + height; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// An icon list's grid: cells of one size, row by row inside a margin, the
// columns centred in the list's width; when the rows overflow the list, the
// scroll bar's room on the right is kept free of them.
constexpr int kListMargin = 4;
constexpr int kCellGap = 2;  // cells are drawn this much smaller than their pitch
constexpr int kScrollBarWidth = 10;
constexpr int kScrollBarHitWidth = kScrollBarWidth + kListMargin;  // from the list's right edge

struct ListGrid {
    int cellWidth = 1, cellHeight = 1;
    int columns = 1;
    int left = 0;           // the first column's left edge
    int contentHeight = 0;  // every row, margins included
    int scroll = 0;         // the list's scroll offset, kept within the content
    int scrollLimit = 0;    // the largest offset; 0 when everything fits
    bool HasScrollBar() const { return scrollLimit > 0; }
};

// The cell size: set on the list, or the extent of its elements plus a margin.
void CellSize(const Component& list, int& width, int& height);
ListGrid GridOf(const Component& list);
// Item `item` (1-based): its cell relative to the list's top left, scrolled.
// The last row may be partial; a cell may lie outside the list when scrolled away.
Rect CellRect(const ListGrid& grid, int item);
// The scroll offset that puts the scroll bar's thumb under `pointerY`, a
// point relative to the list's top.
int ScrollTopAt(const Component& list, int pointerY);

// The component's top left in window coordinates.
Point OriginOf(const Component& c);
// Is `child` shown within `parent`? A tab shows the children of its current page.
bool ShownIn(const Component& child, const Component* parent);
// The component's rectangle in window coordinates; false when it is not shown
// or not wholly inside its panels (a real child window cannot be clipped by a
// windowless panel).
bool ShownRect(const Component& c, Rect& rect);

// Which part of a component lies under a point.
struct Hit {
    const Component* component = nullptr;  // nothing there when null
    int header = 0;                        // tab: page header n
    int item = 0;                          // icon list: item n
    bool scrollBar = false;                // icon list: its scroll bar
};

// The topmost component under `p` (in the coordinates `c` is placed in), and
// the part of it: an item, the scroll bar, a tab's header, or none.
Hit HitTest(const Component& c, Point p);

}  // namespace pack
