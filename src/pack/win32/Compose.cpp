// Painter::Compose: the window's frames out of kept drawings. GDI+ draws a
// full frame far slower than a frame's time under a software renderer (and
// it is never quick); what changes from one step of a slide to the next is
// only where one panel stands. So the panel that floats over the rest keeps
// its own layer, everything else is kept as one drawing, and a step is two
// block transfers over the part of the frame the panel left and entered.
#include <cmath>
#include <functional>
#include <unordered_set>

#include "pack/Geometry.h"
#include "pack/win32/Painter.h"

using namespace Gdiplus;

namespace pack::win32 {

namespace {

// Visits the components as they are painted, bottom first, with their place
// in the window; `visit` returns whether to go into the children.
void ForEachPainted(const Component& c, int x, int y, const std::function<bool(const Component&, int, int)>& visit) {
    for (auto it = c.children.rbegin(); it != c.children.rend(); ++it) {
        const Component& child = **it;
        if (!ShownIn(child, &c)) continue;
        const int cx = x + child.left, cy = y + child.top;
        if (visit(child, cx, cy)) ForEachPainted(child, cx, cy, visit);
    }
}

struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void Add(std::uint64_t v) {
        value ^= v + 0x9E3779B97F4A7C15ull + (value << 6) + (value >> 2);
        value *= 1099511628211ull;
    }
    void Add(const Text& text) { Add(std::hash<Text>()(text)); }
};

// What a component draws itself, its children and its place aside: for a
// panel's parents, whose revision also moves when only the panel moved.
void AddOwnLook(Digest& d, const Component& c) {
    d.Add(static_cast<std::uint64_t>(c.kind));
    d.Add(static_cast<std::uint64_t>(c.width) << 32 | static_cast<std::uint32_t>(c.height));
    d.Add(static_cast<std::uint64_t>(c.disabled) | static_cast<std::uint64_t>(c.bold) << 1);
    d.Add(c.text);
    d.Add(c.fontName);
    d.Add(static_cast<std::uint64_t>(c.fontSize) << 32 | static_cast<std::uint32_t>(c.align));
    d.Add(static_cast<std::uint64_t>(c.textColour) << 32 | c.backColour);
    d.Add(c.borderColour);
    d.Add(reinterpret_cast<std::uintptr_t>(c.picture.get()));
    for (const Text& caption : c.pageCaptions) d.Add(caption);
    d.Add(static_cast<std::uint64_t>(c.currentPage) << 32 | static_cast<std::uint32_t>(c.position));
    d.Add(static_cast<std::uint64_t>(c.headerTop) << 40 ^ static_cast<std::uint64_t>(c.headerWidth) << 20 ^
          static_cast<std::uint64_t>(c.headerHeight));
}

bool Contains(const Component& outer, const Component* inner) {
    for (; inner; inner = inner->parent)
        if (inner == &outer) return true;
    return false;
}

bool Contains(const Component& outer, const Text& name) {
    if (name.empty()) return false;
    if (outer.name == name) return true;
    for (const Component* child : outer.children)
        if (Contains(*child, name)) return true;
    return false;
}

RECT Device(int x, int y, int width, int height, double scale) {
    return {static_cast<LONG>(std::lround(x * scale)), static_cast<LONG>(std::lround(y * scale)),
            static_cast<LONG>(std::lround((x + width) * scale)), static_cast<LONG>(std::lround((y + height) * scale))};
}

void Copy(HDC to, HDC from, const RECT& r) {
    if (!IsRectEmpty(&r)) BitBlt(to, r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top, SRCCOPY);
}

}  // namespace

void Painter::DrawFrame(FrameBuffer& frame, REAL scale, const Component& root, const PointerState& pointer) {
    // The background by hand: filling is several times quicker there than
    // through GDI+.
    frame.Fill(kBackground);
    Graphics g(frame.Canvas());
    g.ScaleTransform(scale, scale);
    PaintTree(g, root, pointer);
}

// One frame's composition: its size and scale, the floating panel and where
// it stands, and what the rest of the frame is drawn from.
struct Painter::Composition {
    RECT all = {};
    double scale = 1;
    bool resized = false;
    const Component* panel = nullptr;
    int panelX = 0, panelY = 0;
    RECT clip = {};        // where the panel's parents let it show
    bool covered = false;  // something drawn after the panel overlaps it
    std::uint64_t restKey = 0;   // everything but the panel
    std::uint64_t wholeKey = 0;  // the whole frame
};

void Painter::Compose(FrameBuffer& frame, int width, int height, double scale, const Component& root,
                      const PointerState& pointer, RECT& changed) {
    SetRectEmpty(&changed);
    Composition composition;
    composition.all = {0, 0, width, height};
    composition.scale = scale;
    composition.resized = frame.width() != width || frame.height() != height;
    if (!frame.Resize(width, height)) return;
    ++paints_;
    composition.panel = ChooseFloating(root);
    DescribeRest(root, pointer, composition);
    if (!composition.panel || composition.covered)
        DrawWhole(frame, root, pointer, composition, changed);
    else
        BlendOverRest(frame, root, pointer, composition, changed);
}

// The floating panel: the large panel that moved last; else one waiting
// wholly outside the window, which is there to slide in, so that its layer
// and the rest without it are drawn before its first step; else the topmost
// one. Never one inside another layer, whose drawing holds it.
const Component* Painter::ChooseFloating(const Component& root) {
    const Component* topmost = nullptr;
    const Component* outside = nullptr;
    bool floatingShown = false;
    std::unordered_map<const Component*, std::pair<int, int>> origins;
    ForEachPainted(root, 0, 0, [&](const Component& c, int x, int y) {
        if (!WorthALayer(c)) return true;
        if (c.kind != Kind::IconList) {
            origins[&c] = {x, y};
            auto before = origins_.find(&c);
            if (before != origins_.end() && before->second != std::make_pair(x, y)) {
                floating_ = &c;
                floatingMoved_ = true;
            }
            topmost = &c;
            if (x >= root.width || y >= root.height || x + c.width <= 0 || y + c.height <= 0) outside = &c;
            floatingShown = floatingShown || &c == floating_;
        }
        return false;
    });
    origins_ = std::move(origins);
    if (!floatingShown || (!floatingMoved_ && outside)) {
        floating_ = outside ? outside : topmost;
        floatingMoved_ = false;
    }
    return floating_;
}

// Everything but the panel, with what it is drawn from. The panel's parents
// count by their own look; any other component by its revision, which covers
// what is inside it.
void Painter::DescribeRest(const Component& root, const PointerState& pointer, Composition& composition) {
    const Component* panel = composition.panel;
    const double scale = composition.scale;
    Digest rest;
    rest.Add(static_cast<std::uint64_t>(composition.all.right) << 32 |
             static_cast<std::uint32_t>(composition.all.bottom));
    rest.Add(static_cast<std::uint64_t>(std::llround(scale * 4096)));
    composition.clip = composition.all;
    if (panel) {
        ForEachPainted(root, 0, 0, [&](const Component& c, int x, int y) {
            if (&c == panel) {
                composition.panelX = x;
                composition.panelY = y;
                return false;
            }
            if (c.kind == Kind::Timer) return false;  // draws nothing; its period moves its revision
            rest.Add(reinterpret_cast<std::uintptr_t>(&c));
            rest.Add(static_cast<std::uint64_t>(x) << 32 | static_cast<std::uint32_t>(y));
            if (!Contains(c, panel)) {
                rest.Add(c.revision);
                return c.kind == Kind::Tab;  // a tab's pages are not inside its rectangle
            }
            AddOwnLook(rest, c);
            if (c.kind != Kind::Tab) {  // any other panel clips what it holds
                const RECT own = Device(x, y, c.width, c.height, scale);
                IntersectRect(&composition.clip, &composition.clip, &own);
            }
            return true;
        });
        // Something drawn after the panel and over it: the panel cannot
        // simply be blended on top.
        RECT panelShown = Device(composition.panelX, composition.panelY, panel->width, panel->height, scale);
        IntersectRect(&panelShown, &panelShown, &composition.clip);
        bool after = false;
        ForEachPainted(root, 0, 0, [&](const Component& c, int x, int y) {
            if (&c == panel) {
                after = true;
                return false;
            }
            RECT r = Device(x, y, c.width, c.height, scale), overlap;
            if (after && IntersectRect(&overlap, &r, &panelShown)) composition.covered = true;
            return !composition.covered;
        });
    }
    // The pointer shows on whatever it is over.
    if (!panel || !Contains(*panel, pointer.hovered)) {
        rest.Add(pointer.hovered);
        rest.Add(static_cast<std::uint64_t>(pointer.hoveredItem) << 32 |
                 static_cast<std::uint32_t>(pointer.hoveredHeader));
    }
    if (!panel || !Contains(*panel, pointer.pressed)) rest.Add(pointer.pressed);
    composition.restKey = rest.value;
    rest.Add(root.revision);
    composition.wholeKey = rest.value;
}

// Drawn whole, as before any panel floated.
void Painter::DrawWhole(FrameBuffer& frame, const Component& root, const PointerState& pointer,
                        const Composition& composition, RECT& changed) {
    if (!composition.resized && !composed_ && composition.wholeKey == frameKey_) return;
    DrawFrame(frame, static_cast<REAL>(composition.scale), root, pointer);
    ForgetUnusedLayers(nullptr);
    frameKey_ = composition.wholeKey;
    composed_ = false;
    changed = composition.all;
}

// The panel's layer blended over the kept drawing of the rest, each drawn
// again only when what it is drawn from changed.
void Painter::BlendOverRest(FrameBuffer& frame, const Component& root, const PointerState& pointer,
                            const Composition& composition, RECT& changed) {
    const Component& panel = *composition.panel;
    const REAL scale = static_cast<REAL>(composition.scale);
    bool restRedrawn = false;
    if (composition.resized || composition.restKey != restKey_ || !rest_.Canvas()) {
        if (!rest_.Resize(composition.all.right, composition.all.bottom)) return;
        skipped_ = &panel;
        DrawFrame(rest_, scale, root, pointer);
        skipped_ = nullptr;
        ForgetUnusedLayers(&panel);
        restKey_ = composition.restKey;
        restRedrawn = true;
    }
    bool layerRedrawn = false;
    Layer* layer = ReadyLayer(panel, scale, scale, pointer, &layerRedrawn);
    const RECT place = Device(composition.panelX, composition.panelY, panel.width, panel.height, composition.scale);
    RECT shown;
    IntersectRect(&shown, &place, &composition.clip);

    // The frame already holds the same rest: only where the panel was and is
    // changes.
    RECT dirty = {};
    if (!composed_ || restRedrawn || composition.resized)
        dirty = composition.all;
    else if (layerRedrawn || !EqualRect(&shown, &floatingShown_))
        UnionRect(&dirty, &floatingShown_, &shown);
    if (IsRectEmpty(&dirty)) return;

    Copy(frame.dc(), rest_.dc(), dirty);
    if (layer && !IsRectEmpty(&shown))
        frame.BlendOver(shown, layer->pixels, shown.left - place.left, shown.top - place.top);
    composed_ = true;
    floatingShown_ = shown;
    changed = dirty;
}

}  // namespace pack::win32
