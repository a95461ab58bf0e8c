// Draws the pack's tree with GDI+ on the window thread. Pictures are decoded once,
// scaled once to each size they are shown at, and cached by identity until
// nothing shows them any more. The costliest components (icon lists, large
// panels with children) are kept as layers: drawn again only when their
// revision or the pointer over them changes, so a panel that slides is only
// moved. The window's frames are composed with GDI block transfers: the
// floating panel's layer blended over a kept drawing of everything else, and
// only the part of the frame that changed copied again.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "pack/Component.h"
#include "pack/Pointer.h"
#include "pack/win32/FrameBuffer.h"
#include "platform/win32/Handle.h"

namespace pack::win32 {

// Under this name too: the slide benchmark drives the painter directly.
using pack::PointerState;

class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The window's background, under every component.
    static constexpr COLORREF kBackground = RGB(12, 16, 24);
    void Paint(Gdiplus::Graphics& g, const Component& root, const PointerState& pointer);
    // `name`, then the families to try when it is not installed.
    static std::vector<std::wstring> FamilyChain(const Text& name);
    // A GDI font (edit boxes, system controls) of the first family of the
    // chain that GDI itself has, `pixels` high; `lineHeight` gets its line's
    // height in pixels.
    static platform::win32::UniqueFont ControlFont(const Text& name, int pixels, bool bold, int& lineHeight);
    // Brings `frame` (width × height device pixels, the tree drawn at
    // `scale`) up to date; `changed` gets the part of it that changed, empty
    // when nothing did. The frame must not be drawn on by anyone else.
    void Compose(FrameBuffer& frame, int width, int height, double scale, const Component& root,
                 const PointerState& pointer, RECT& changed);
    // The first installed family of the fallback chain for `name`.
    std::wstring FamilyFor(const Text& name);

private:
    void PaintComponent(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void PaintTab(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void PaintList(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    void DrawText(Gdiplus::Graphics& g, const Text& text, const Gdiplus::RectF& rect, const Text& font, int size,
                  bool bold, std::uint32_t colour, int align, bool wrap = false);
    void DrawPicture(Gdiplus::Graphics& g, const PictureRef& picture, const Gdiplus::RectF& rect, bool stretch = true);
    // A list element's picture: stretched, or at its own size unless that
    // would cut it (then shrunk whole into the element).
    void DrawElementPicture(Gdiplus::Graphics& g, const PictureRef& picture, const Gdiplus::RectF& rect, bool stretch);
    // A component drawn from its cached layer (drawn again when its look
    // changed); false when it cannot have one.
    static bool WorthALayer(const Component& c);
    bool DrawLayer(Gdiplus::Graphics& g, const Component& c, int x, int y, const PointerState& pointer);
    struct Layer;
    // The layer of `c` at `scaleX` × `scaleY`, drawn again when its look
    // changed (`redrawn` says so); null when it cannot have one.
    Layer* ReadyLayer(const Component& c, Gdiplus::REAL scaleX, Gdiplus::REAL scaleY, const PointerState& pointer,
                      bool* redrawn = nullptr);
    void PaintTree(Gdiplus::Graphics& g, const Component& root, const PointerState& pointer);
    // The whole tree into `frame`, drawn from scratch but for the kept layers.
    void DrawFrame(FrameBuffer& frame, Gdiplus::REAL scale, const Component& root, const PointerState& pointer);
    void ForgetUnusedLayers(const Component* kept);
    // Compose's phases: the panel that floats, what everything else is drawn
    // from, and the frame: drawn whole, or the panel blended over the rest.
    struct Composition;
    const Component* ChooseFloating(const Component& root);
    static void DescribeRest(const Component& root, const PointerState& pointer, Composition& composition);
    void DrawWhole(FrameBuffer& frame, const Component& root, const PointerState& pointer,
                   const Composition& composition, RECT& changed);
    void BlendOverRest(FrameBuffer& frame, const Component& root, const PointerState& pointer,
                       const Composition& composition, RECT& changed);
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
    // What a layer was drawn from: the component's revision, the pointer
    // over it and its size in device pixels.
    struct LayerKey {
        std::uint64_t revision = 0;
        PointerState pointer;
        int deviceWidth = 0, deviceHeight = 0;
        bool operator==(const LayerKey& o) const;
    };
    struct Layer {
        LayerKey key;
        FrameBuffer pixels;
        bool drawn = false;
        int lastPaint = 0;
    };
    std::unordered_map<const Component*, Layer> layers_;
    const Component* layerBeingDrawn_ = nullptr;
    const Component* skipped_ = nullptr;  // not drawn: the floating panel, blended in later

    // Composing: the panel that floats over the rest (the one that moved
    // last), the kept drawing of everything else and what it was drawn from,
    // and what the frame shows.
    const Component* floating_ = nullptr;
    bool floatingMoved_ = false;  // floating_ was chosen because it moved
    std::unordered_map<const Component*, std::pair<int, int>> origins_;
    FrameBuffer rest_;
    std::uint64_t restKey_ = 0, frameKey_ = 0;  // frameKey_: of a frame drawn whole
    bool composed_ = false;                     // the frame is the rest with the panel blended in
    RECT floatingShown_ = {};                   // there, in device pixels
    int paints_ = 0;
    int decodes_ = 0;
};

}  // namespace pack::win32
