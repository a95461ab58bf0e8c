// Draws the pack's tree with GDI+ on the window thread, and answers which
// component lies under a point (topmost first). Pictures are decoded once,
// scaled once to each size they are shown at, and cached by identity until
// nothing shows them any more. The costliest components (icon lists, large
// panels with children) are kept as layers: drawn again only when their
// look changes, so a panel that slides is only moved.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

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

    // The window's background, under every component.
    static constexpr COLORREF kBackground = RGB(12, 16, 24);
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
    // A component drawn from its cached layer (drawn again when its look
    // changed); false when it cannot have one.
    static bool WorthALayer(const Component& c);
    bool DrawLayer(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    Gdiplus::Bitmap* Decoded(const PictureRef& picture);
    // `bitmap` (the decoded `picture`) at width × height device pixels.
    Gdiplus::Bitmap* Scaled(const PictureRef& picture, Gdiplus::Bitmap* bitmap, int width, int height);
    Gdiplus::Font* FontFor(const Text& name, int size, bool bold);

    struct Cached {
        std::weak_ptr<const Picture> owner;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;  // null: undecodable, draws nothing
        struct Copy {
            int width, height;
            std::unique_ptr<Gdiplus::Bitmap> bitmap;
        };
        std::vector<Copy> scaled;  // the sizes it was last drawn at
    };
    std::unordered_map<const Picture*, Cached> pictures_;
    std::map<std::tuple<Text, int, bool>, std::unique_ptr<Gdiplus::Font>> fonts_;
    std::map<Text, std::wstring> families_;
    struct Layer {
        std::uint64_t signature = 0;
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
        std::vector<PictureRef> pictures;  // what it shows
        int lastPaint = 0;
    };
    std::unordered_map<const Component*, Layer> layers_;
    const Component* layerBeingDrawn_ = nullptr;
    int paints_ = 0;
    int decodes_ = 0;
};

}  // namespace pack::win32
