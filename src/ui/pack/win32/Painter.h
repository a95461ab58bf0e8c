// Draws the pack's tree with GDI+ on the window thread, and answers which
// component lies under a point (topmost first). Pictures are decoded once and
// cached by identity until nothing shows them any more.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "ui/pack/Component.h"

namespace pack::win32 {

// Which part of a component a point hits.
struct Hit {
    const Component* component = nullptr;
    int header = 0;          // tab: page header n
    int item = 0;            // icon list: item n
    bool scrollBar = false;  // icon list: its scroll bar
};

// Pointer state the painter shows.
struct PointerState {
    Text hovered, pressed;
    int hoveredItem = 0, hoveredHeader = 0;
};

constexpr int kScrollBarWidth = 10;

class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Paint(Gdiplus::Graphics& g, const Component& root, const PointerState& pointer);
    Hit HitTest(const Component& root, int x, int y) const;
    // The component's rectangle in window coordinates, clipped by its parents;
    // false when it is not shown at all.
    static bool ShownRect(const Component& c, RECT& rect);
    // Total content height of an icon list, and its grid.
    static void ListGrid(const Component& list, int& cellWidth, int& cellHeight, int& columns, int& contentHeight);
    // The first installed family of the fallback chain for `name`.
    std::wstring FamilyFor(const Text& name);

private:
    void PaintComponent(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void PaintTab(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void PaintList(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void DrawText(Gdiplus::Graphics& g, const Text& text, const Gdiplus::RectF& rect, const Text& font, int size,
                  bool bold, std::uint32_t colour, int align, bool wrap = false);
    void DrawPicture(Gdiplus::Graphics& g, const PictureRef& picture, const Gdiplus::RectF& rect, bool stretch = true);
    Gdiplus::Bitmap* Decoded(const PictureRef& picture);
    Gdiplus::Font* FontFor(const Text& name, int size, bool bold);

    struct Cached {
        std::weak_ptr<const Picture> owner;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;  // null: undecodable, draws nothing
    };
    std::unordered_map<const Picture*, Cached> pictures_;
    std::map<std::tuple<Text, int, bool>, std::unique_ptr<Gdiplus::Font>> fonts_;
    std::map<Text, std::wstring> families_;
    int paints_ = 0;
};

}  // namespace pack::win32
