/*
 * Computes icon list grids, component positions and hits from the component tree as it stands,
 * keeping no state between calls. GridOf derives the columns, row overflow and scroll range;
 * CellRect, ScrollTopAt and the hit-test all work from that result, so a cell and the item found
 * under a point agree. OriginOf and ShownRect climb the parent pointers, while HitTest descends
 * through the children, adding offsets on the way. Both directions ask ShownIn what is visible.
 */
#include "pack/Geometry.h"

#include <algorithm>
#include <cmath>

namespace pack {

// ---- Icon lists ----

void CellSize(const Component& list, int& width, int& height) {
    int right = 0, bottom = 0;
    for (const ListElement& e : list.elements) {
        right = std::max(right, e.left + e.width);
        bottom = std::max(bottom, e.top + e.height);
    }
    // At least 1 in both directions, because GridOf and PartAt divide by the cell size.
    width = list.itemWidth > 0 ? list.itemWidth : std::max(1, right + 6);
    height = list.itemHeight > 0 ? list.itemHeight : std::max(1, bottom + 6);
}

ListGrid GridOf(const Component& list) {
    ListGrid grid;
    CellSize(list, grid.cellWidth, grid.cellHeight);
    const int count = static_cast<int>(list.items.size());
    int room = list.width - 2 * kListMargin;
    const auto layOut = [&] {
        grid.columns = std::max(1, room / grid.cellWidth);
        const int rows = (count + grid.columns - 1) / grid.columns;
        grid.contentHeight = rows * grid.cellHeight + 2 * kListMargin;
    };
    layOut();
    // Losing the bar's room can only remove columns and add rows, so the overflow remains after
    // the second pass. A 200 by 100 list with ten 48 by 48 cells first gets 4 columns and a
    // content height of 152, then 3 columns and 200.
    if (grid.contentHeight > list.height) {
        room -= kScrollBarWidth;
        layOut();
    }
    grid.left = kListMargin + std::max(0, (room - grid.columns * grid.cellWidth) / 2);
    grid.scrollLimit = std::max(0, grid.contentHeight - list.height);
    // An offset left too large, say after items were removed, is corrected in the grid only; the
    // list's own scrollTop stays as it was.
    grid.scroll = std::clamp(list.scrollTop, 0, grid.scrollLimit);
    return grid;
}

Rect CellRect(const ListGrid& grid, int item) {
    const int index = item - 1;
    return {grid.left + (index % grid.columns) * grid.cellWidth,
            kListMargin + (index / grid.columns) * grid.cellHeight - grid.scroll, grid.cellWidth, grid.cellHeight};
}

int ScrollTopAt(const Component& list, int pointerY) {
    // A pointer beyond either end gives that end of the range. At y 50 in a list 200 high with a
    // limit of 100, the offset is 25.
    const double fraction = std::clamp(pointerY / static_cast<double>(std::max(1, list.height)), 0.0, 1.0);
    return static_cast<int>(std::lround(fraction * GridOf(list).scrollLimit));
}

// ---- Where components are ----

bool ShownIn(const Component& child, const Component* parent) {
    if (!child.visible || child.kind == Kind::Timer) return false;
    if (parent && parent->kind == Kind::Tab && child.page != 0 && child.page != parent->currentPage) return false;
    return true;
}

Point OriginOf(const Component& c) {
    Point origin;
    for (const Component* p = &c; p && p->kind != Kind::Window; p = p->parent) {
        origin.x += p->left;
        origin.y += p->top;
    }
    return origin;
}

bool ShownRect(const Component& c, Rect& rect) {
    const Point origin = OriginOf(c);
    rect = {origin.x, origin.y, c.width, c.height};
    const Component* child = &c;
    for (const Component* p = c.parent; p; child = p, p = p->parent) {
        if (!ShownIn(*child, p)) return false;
        if (p->kind == Kind::Window) break;
        // A tab's bounds are not checked, but the climb goes on to the panels around it.
        if (p->kind == Kind::Tab) continue;
        const Point at = OriginOf(*p);
        if (rect.left < at.x || rect.top < at.y || rect.left + rect.width > at.x + p->width ||
            rect.top + rect.height > at.y + p->height)
            return false;
    }
    return true;
}

// ---- Hit-testing ----

namespace {

// Kinds refused here still have their children searched, since HitIn asks only after trying those.
bool HitTarget(Kind kind) {
    return kind != Kind::Window && kind != Kind::Timer && kind != Kind::HostBox;
}

// The part of `c` at `p`, relative to its top left: `c` is known to be under it.
bool PartAt(const Component& c, Point p, Hit& hit) {
    if (c.kind == Kind::Tab) {
        // The tab's own surface is its header column; its pages are transparent.
        if (p.x >= c.headerWidth) return false;
        const int rel = p.y - c.headerTop;
        // The sign is tested first because division truncates towards zero: 5 pixels above the
        // first header would otherwise count as header 1.
        const int n = rel >= 0 ? rel / std::max(1, c.headerHeight) + 1 : 0;
        hit.header = n <= static_cast<int>(c.pageCaptions.size()) ? n : 0;
    }
    if (c.kind == Kind::IconList) {
        const ListGrid grid = GridOf(c);
        if (grid.HasScrollBar() && p.x >= c.width - kScrollBarHitWidth) {
            hit.scrollBar = true;
        } else if (p.x >= grid.left && p.y + grid.scroll >= kListMargin) {
            // The inverse of CellRect: past the last item of a partial row, or
            // either side of the columns, is no item.
            const int column = (p.x - grid.left) / grid.cellWidth;
            const int row = (p.y - kListMargin + grid.scroll) / grid.cellHeight;
            // With 3 columns, column 1 of row 1 is item 5.
            const int n = row * grid.columns + column + 1;
            if (column < grid.columns && n <= static_cast<int>(c.items.size())) hit.item = n;
        }
    }
    // Set even when no header or item matched, so a list's empty area still hits the list.
    hit.component = &c;
    return true;
}

Hit HitIn(const Component& c, Point origin, Point p) {
    const Rect area = {origin.x, origin.y, c.width, c.height};
    const bool inside = area.Contains(p);
    // Children reaching outside their parent cannot be hit there, except those of the window.
    if (c.kind != Kind::Window && !inside) return {};
    // Children first, topmost first.
    for (const Component* child : c.children) {
        if (!ShownIn(*child, &c)) continue;
        Hit hit = HitIn(*child, {origin.x + child->left, origin.y + child->top}, p);
        if (hit.component) return hit;
    }
    Hit hit;
    if (!HitTarget(c.kind) || !inside || !PartAt(c, {p.x - origin.x, p.y - origin.y}, hit)) return {};
    return hit;
}

}  // namespace

Hit HitTest(const Component& c, Point p) {
    // The window's own place is on the screen; its children are placed in its client area.
    const Point origin = c.kind == Kind::Window ? Point{} : Point{c.left, c.top};
    return HitIn(c, origin, p);
}

}  // namespace pack
