// Pack::Dump: the state a user would see, for tests that drive the real window.
#include <cstdio>

#include "pack/Geometry.h"
#include "pack/Pack.h"
#include "platform/CodePage.h"

namespace pack {

namespace {

void Quote(std::string& out, const Text& text) {
    out += '"';
    for (char ch : platform::Cp936ToUtf8(text)) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n')
            out += "\\n";
        else if (ch != '\r')
            out += ch;
    }
    out += '"';
}

// For each picture element e of an icon list, " pictured<e>=" and the items
// that draw a picture there, in ranges ("1-3,7"; "-" for none): a badge an
// element carries shows in the dump.
void Pictured(std::string& out, const Component& c) {
    for (std::size_t e = 0; e < c.elements.size(); ++e) {
        if (c.elements[e].kind != 1) continue;
        std::string items;
        int from = 0;
        const int count = static_cast<int>(c.items.size());
        for (int k = 1; k <= count + 1; ++k) {
            const ListItem* item = k <= count ? &c.items[static_cast<std::size_t>(k) - 1] : nullptr;
            const bool has =
                item && e < item->values.size() && item->values[e].picture && !item->values[e].picture->encoded.empty();
            if (has && !from) from = k;
            if (has || !from) continue;
            if (!items.empty()) items += ',';
            items += std::to_string(from);
            if (k - 1 > from) items += "-" + std::to_string(k - 1);
            from = 0;
        }
        out += " pictured" + std::to_string(e + 1) + "=" + (items.empty() ? "-" : items);
    }
}

// Where a test finds the component and its parts, in window coordinates
// (layout units) and by the same geometry the pointer is hit-tested with:
// the top left; for a tab its first page header (header n lies n - 1 header
// heights lower); for an icon list the cell of item 1 as scrolled now (item k
// lies (k - 1) % columns cells right and (k - 1) / columns cells lower) and
// the items whose cells are wholly in view.
void Where(std::string& out, const Component& c) {
    char buffer[160];
    const Point origin = OriginOf(c);
    Rect shown;
    std::snprintf(buffer, sizeof buffer, " x=%d y=%d shown=%d", origin.x, origin.y, ShownRect(c, shown) ? 1 : 0);
    out += buffer;
    if (c.kind == Kind::Tab) {
        std::snprintf(buffer, sizeof buffer, " headers=%d,%d,%d,%d,%d", origin.x, origin.y + c.headerTop, c.headerWidth,
                      c.headerHeight, static_cast<int>(c.pageCaptions.size()));
        out += buffer;
    }
    if (c.kind == Kind::IconList) {
        const ListGrid grid = GridOf(c);
        const Rect first = CellRect(grid, 1);
        int from = 0, to = 0;
        for (int k = 1; k <= static_cast<int>(c.items.size()); ++k) {
            const Rect cell = CellRect(grid, k);
            if (cell.top < 0 || cell.top + cell.height > c.height || cell.left + cell.width > c.width) continue;
            if (!from) from = k;
            to = k;
        }
        std::snprintf(buffer, sizeof buffer, " cells=%d,%d,%d,%d,%d scroll=%d in-view=%d-%d", origin.x + first.left,
                      origin.y + first.top, grid.cellWidth, grid.cellHeight, grid.columns, grid.scroll, from, to);
        out += buffer;
    }
}

void DumpComponent(std::string& out, const Component& c) {
    char buffer[256];
    out += platform::Cp936ToUtf8(c.name.empty() ? Text("(window)") : c.name);
    std::snprintf(buffer, sizeof buffer, " kind=%s left=%d top=%d width=%d height=%d disabled=%d visible=%d",
                  KindName(c.kind), c.left, c.top, c.width, c.height, c.disabled ? 1 : 0, c.visible ? 1 : 0);
    out += buffer;
    if (c.page) out += " page=" + std::to_string(c.page);
    out += " text=";
    Quote(out, c.text);
    if (!c.tooltip.empty()) {
        out += " tooltip=";
        Quote(out, c.tooltip);
    }
    std::snprintf(buffer, sizeof buffer, " colour=0x%06X", static_cast<unsigned>(c.textColour));
    out += buffer;
    out += " picture=" + std::to_string(c.picture ? c.picture->encoded.size() : 0);
    switch (c.kind) {
        case Kind::Tab:
            out += " current=" + std::to_string(c.currentPage);
            break;
        case Kind::ProgressBar:
            out += " position=" + std::to_string(c.position);
            break;
        case Kind::Timer:
            out += " period=" + std::to_string(c.period);
            break;
        case Kind::IconList:
            out += " elements=" + std::to_string(c.elements.size()) + " items=" + std::to_string(c.items.size()) +
                   " selected=" + std::to_string(c.selectedItem);
            Pictured(out, c);
            break;
        default:
            break;
    }
    Where(out, c);
    out += '\n';
    for (const Component* child : c.children) DumpComponent(out, *child);
}

}  // namespace

std::string Pack::Dump() const {
    std::string out;
    Read([&out](const Component& root) { DumpComponent(out, root); });
    return out;
}

}  // namespace pack
