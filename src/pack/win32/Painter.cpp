/*
 * Draws a component tree with GDI+, going through children from last to first so that the first
 * ends up on top. PaintComponent draws one component and recurses into its children; icon lists
 * and large containers go through DrawLayer, which copies kept pixels until the revision, the
 * pointer state inside or the device size changes. Fonts, families, decoded pictures and scaled
 * copies are cached in the Painter, failures included, and the pointers handed out belong to those
 * caches. Paint advances paints_ before drawing, each layer used is stamped with it, and
 * ForgetUnusedLayers drops the others afterwards.
 */
#include "pack/win32/Painter.h"

#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "pack/Geometry.h"
#include "platform/CodePage.h"
#include "platform/win32/Handle.h"

using namespace Gdiplus;

namespace pack::win32 {

namespace {

// The model keeps colours as 0xBBGGRR, while Color takes alpha, red, green, blue: 0x6EC8F0 becomes
// red 240, green 200, blue 110. The top byte is ignored.
Color Rgb(std::uint32_t bgr, BYTE alpha = 255) {
    return Color(alpha, static_cast<BYTE>(bgr & 0xFF), static_cast<BYTE>((bgr >> 8) & 0xFF),
                 static_cast<BYTE>((bgr >> 16) & 0xFF));
}

void RoundRect(GraphicsPath& path, const RectF& r, REAL radius) {
    // The corner's diameter is held to the shorter side, so radius 4 on a box 6 wide gives 6
    // instead of 8 and the arcs do not overlap.
    const REAL d = std::min({radius * 2, r.Width, r.Height});
    if (d <= 1) {
        path.AddRectangle(r);
        return;
    }
    // Clockwise from the top left corner; GDI+ joins one arc to the next with a straight line, and
    // closing the figure adds the left edge.
    path.AddArc(r.X, r.Y, d, d, 180, 90);
    path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
    path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
    path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
    path.CloseFigure();
}

void FillRounded(Graphics& g, const RectF& r, REAL radius, const Brush& brush) {
    GraphicsPath path;
    RoundRect(path, r, radius);
    g.FillPath(&brush, &path);
}

void Fill(Graphics& g, const RectF& r, const Color& colour) {
    SolidBrush brush(colour);
    g.FillRectangle(&brush, r);
}

void StrokeRounded(Graphics& g, const RectF& r, REAL radius, const Color& colour) {
    GraphicsPath path;
    // Moved in by half a unit so the pen stays inside `r`: for a width of 100 the line runs from
    // 0.5 to 99.5 and covers 0 to 1 and 99 to 100.
    RoundRect(path, RectF(r.X + 0.5f, r.Y + 0.5f, r.Width - 1, r.Height - 1), radius);
    Pen pen(colour, 1);
    g.DrawPath(&pen, &path);
}

// In order of preference. Painted text and edit boxes both go through this list, so a missing
// family is replaced from the same candidates in both.
const wchar_t* kFallbacks[] = {L"Microsoft YaHei", L"SimSun", L"WenQuanYi Micro Hei", L"Tahoma", L"Arial"};

}  // namespace

Painter::Painter() = default;
Painter::~Painter() = default;

// ---- Resources ----

std::vector<std::wstring> Painter::FamilyChain(const Text& name) {
    std::vector<std::wstring> chain;
    if (!name.empty()) chain.push_back(platform::Cp936ToWide(name));
    chain.insert(chain.end(), std::begin(kFallbacks), std::end(kFallbacks));
    return chain;
}

// Makes a font for each family in the chain and asks GDI which face it really got. The first whose
// face has the requested name wins; failing that, the first font that could be made is used.
// `lineHeight` is left as it was when none could.
platform::win32::UniqueFont Painter::ControlFont(const Text& name, int pixels, bool bold, int& lineHeight) {
    // In place of a family it lacks GDI would take another, and draw Latin
    // text in that one and Chinese, linked, in a third font of another size.
    platform::win32::UniqueFont chosen;
    const HDC dc = CreateCompatibleDC(nullptr);
    for (const std::wstring& family : FamilyChain(name)) {
        // A negative height asks for the character height without internal leading, the same
        // measure as the pixel size in FontFor.
        platform::win32::UniqueFont font(CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                                     CLEARTYPE_QUALITY, DEFAULT_PITCH, family.c_str()));
        if (!font) continue;
        const HGDIOBJ previous = SelectObject(dc, font.Get());
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        // The old font goes back into the DC before `font` can be deleted, as a font must not be
        // deleted while selected.
        SelectObject(dc, previous);
        const bool exact = lstrcmpiW(face, family.c_str()) == 0;
        // An exact match found later replaces the stand-by font, and the line height changes with
        // it.
        if (exact || !chosen) {
            chosen = std::move(font);
            lineHeight = metrics.tmHeight;
        }
        if (exact) break;
    }
    DeleteDC(dc);
    return chosen;
}

// The answer is remembered per requested name, also when it is empty because no family of the
// chain is installed.
std::wstring Painter::FamilyFor(const Text& name) {
    auto found = families_.find(name);
    if (found != families_.end()) return found->second;
    std::wstring chosen;
    for (const std::wstring& family : FamilyChain(name)) {
        FontFamily f(family.c_str());
        if (f.GetLastStatus() == Ok && f.IsAvailable()) {
            chosen = family;
            break;
        }
    }
    families_[name] = chosen;
    return chosen;
}

// The size is in layout pixels; the transform of the Graphics scales the glyphs. Fonts that could
// not be made are stored as null, so they are not tried again on each frame.
Font* Painter::FontFor(const Text& name, int size, bool bold) {
    const auto key = std::make_tuple(name, size, bold);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.get();
    std::unique_ptr<Font> font;
    const std::wstring family = FamilyFor(name);
    if (!family.empty())
        font = std::make_unique<Font>(family.c_str(), static_cast<REAL>(size), bold ? FontStyleBold : FontStyleRegular,
                                      UnitPixel);
    if (font && font->GetLastStatus() != Ok) font.reset();
    Font* result = font.get();
    fonts_[key] = std::move(font);
    return result;
}

// Returns the picture's bitmap, owned by the cache, or null when there is nothing to decode or
// decoding failed. The entry stays while the caller's picture is alive.
Bitmap* Painter::Decoded(const PictureRef& picture) {
    if (!picture || picture->encoded.empty()) return nullptr;
    // Forget pictures nobody shows any more, now and then.
    if (++decodes_ % 64 == 0) {
        // Runs on every 64th call with a non-empty picture, cache hits included. Erasing an entry
        // also frees its scaled copies.
        for (auto it = pictures_.begin(); it != pictures_.end();)
            it = it->second.owner.expired() ? pictures_.erase(it) : std::next(it);
    }
    auto found = pictures_.find(picture.get());
    // The key is an address, which a new picture may get after an old one was freed; the expired
    // owner gives that away and the entry is replaced. A live entry with a null bitmap is a failed
    // decode and is not repeated.
    if (found != pictures_.end() && !found->second.owner.expired()) return found->second.bitmap.get();

    Cached cached;
    cached.owner = picture;
    const auto stream = platform::win32::ComPtr<IStream>::Adopt(
        SHCreateMemStream(picture->encoded.data(), static_cast<UINT>(picture->encoded.size())));
    if (stream) {
        // Copied into a bitmap of our own: one made from a stream needs the
        // stream for as long as it lives.
        std::unique_ptr<Bitmap> loaded(Bitmap::FromStream(stream.Get()));
        if (loaded && loaded->GetLastStatus() == Ok && loaded->GetWidth() > 0 && loaded->GetHeight() > 0) {
            auto copy = std::make_unique<Bitmap>(loaded->GetWidth(), loaded->GetHeight(), PixelFormat32bppPARGB);
            Graphics g(copy.get());
            // Width and height are given so that GDI+ does not resize the picture by the
            // resolution stored in it.
            g.DrawImage(loaded.get(), 0, 0, loaded->GetWidth(), loaded->GetHeight());
            cached.bitmap = std::move(copy);
        }
    }
    Bitmap* result = cached.bitmap.get();
    // Failures are stored too. Moving the entry moves the ownership but not the bitmap itself, so
    // `result` still points to it.
    pictures_[picture.get()] = std::move(cached);
    return result;
}

// ---- Drawing primitives ----

void Painter::DrawText(Graphics& g, const Text& text, const RectF& rect, const Text& font, int size, bool bold,
                       std::uint32_t colour, int align, bool wrap) {
    if (text.empty()) return;
    Font* f = FontFor(font, size, bold);
    if (!f) return;
    const std::wstring wide = platform::Cp936ToWide(text);
    // Typographic: no padding around the text, so a label fits its own width.
    StringFormat format(StringFormat::GenericTypographic());
    // Without this flag trailing spaces are not measured, and centred or right-aligned text that
    // ends in them would shift. `format` is a copy, so the shared typographic format keeps its
    // flags.
    format.SetFormatFlags(format.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
    // 1 and 3 centre, 2 aligns right, and other values align left. Vertically the text is centred
    // in every case.
    format.SetAlignment(align == 1 || align == 3 ? StringAlignmentCenter
                        : align == 2             ? StringAlignmentFar
                                                 : StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    if (!wrap) format.SetFormatFlags(format.GetFormatFlags() | StringFormatFlagsNoWrap);
    SolidBrush brush(Rgb(colour));
    g.DrawString(wide.c_str(), static_cast<INT>(wide.size()), f, rect, &format, &brush);
}

// Needs the entry that Decoded made for the same picture, since it adds the copy to it. The result
// is either `bitmap` itself or a copy owned by the cache, which a later call for another size may
// remove.
Bitmap* Painter::Scaled(const PictureRef& picture, Bitmap* bitmap, int width, int height) {
    if (static_cast<int>(bitmap->GetWidth()) == width && static_cast<int>(bitmap->GetHeight()) == height) return bitmap;
    Cached& cached = pictures_[picture.get()];
    for (const auto& copy : cached.scaled)
        if (copy.width == width && copy.height == height) return copy.bitmap.get();
    // Scaled once with the best filter, then copied pixel for pixel on every
    // frame: filtering the full picture on each repaint makes a slide crawl.
    auto copy = std::make_unique<Bitmap>(width, height, PixelFormat32bppPARGB);
    {
        Graphics g(copy.get());
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        // Tile-flip wrapping keeps scaled edges from fading into transparency.
        ImageAttributes attributes;
        attributes.SetWrapMode(WrapModeTileFlipXY);
        g.DrawImage(bitmap, RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)), 0, 0,
                    static_cast<REAL>(bitmap->GetWidth()), static_cast<REAL>(bitmap->GetHeight()), UnitPixel,
                    &attributes);
    }
    // Four sizes are kept per picture. A fifth removes the one made first, however recently it was
    // used.
    if (cached.scaled.size() >= 4) cached.scaled.erase(cached.scaled.begin());
    cached.scaled.push_back({width, height, std::move(copy)});
    return cached.scaled.back().bitmap.get();
}

void Painter::DrawPicture(Graphics& g, const PictureRef& picture, const RectF& rect, bool stretch) {
    Bitmap* bitmap = Decoded(picture);
    if (!bitmap) return;
    const REAL w = static_cast<REAL>(bitmap->GetWidth()), h = static_cast<REAL>(bitmap->GetHeight());
    // Unstretched, the target is cut to the smaller of picture and box: a picture of 200 by 50 in
    // a box of 100 by 100 fills 100 by 50.
    const RectF target = stretch ? rect : RectF(rect.X, rect.Y, std::min(w, rect.Width), std::min(h, rect.Height));
    if (target.Width <= 0 || target.Height <= 0) return;
    // The size in device pixels, under the window's scaling.
    Matrix transform;
    g.GetTransform(&transform);
    REAL m[6];
    transform.GetElements(m);
    // Elements 0 and 3 of the matrix are the horizontal and vertical scale: 100 wide at 1.25 gives
    // 125. At least 1, because a bitmap cannot have a side of zero.
    const int deviceW = std::max(1, static_cast<int>(target.Width * m[0] + 0.5f));
    const int deviceH = std::max(1, static_cast<int>(target.Height * m[3] + 0.5f));
    Bitmap* source = bitmap;
    REAL sourceW = target.Width, sourceH = target.Height;  // an unstretched picture shows its top-left part
    if (stretch) {
        source = Scaled(picture, bitmap, deviceW, deviceH);
        sourceW = static_cast<REAL>(deviceW);
        sourceH = static_cast<REAL>(deviceH);
    }
    const InterpolationMode mode = g.GetInterpolationMode();
    // A stretched source already has the device size, so filtering it again would only cost time
    // and blur it. The caller's mode is put back afterwards.
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    g.DrawImage(source, target, 0, 0, sourceW, sourceH, UnitPixel);
    g.SetInterpolationMode(mode);
}

// ---- The tree ----

namespace {

void Prepare(Graphics& g) {
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    // With the half-pixel offset whole coordinates fall on pixel edges, so filled boxes cover
    // whole pixels. A new Graphics starts with default modes, so each one made for a layer needs
    // this call as well.
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
}

}  // namespace

void Painter::Paint(Graphics& g, const Component& root, const PointerState& pointer) {
    // Has to come before the drawing: layers are stamped with this number, and those with an older
    // one are dropped below.
    ++paints_;
    PaintTree(g, root, pointer);
    ForgetUnusedLayers(nullptr);
}

void Painter::PaintTree(Graphics& g, const Component& root, const PointerState& pointer) {
    Prepare(g);
    // Last to first, so that the first child is painted last and lies on top. The root itself is
    // not drawn here.
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it)
        if (ShownIn(**it, &root)) PaintComponent(g, **it, (*it)->left, (*it)->top, pointer);
}

void Painter::ForgetUnusedLayers(const Component* kept) {
    // The layers inside a panel that was not drawn again stay with it.
    const std::function<void(const Component&)> keep = [&](const Component& c) {
        // Copying a ready layer does not visit the components inside it, so their own layers were
        // not stamped and would be lost in the loop below.
        auto found = layers_.find(&c);
        if (found != layers_.end()) found->second.lastPaint = paints_;
        for (const Component* child : c.children) keep(*child);
    };
    if (kept) keep(*kept);
    // Layers of components that were not drawn this time (hidden, another
    // page, removed) go.
    for (auto it = layers_.begin(); it != layers_.end();)
        it = it->second.lastPaint == paints_ ? std::next(it) : layers_.erase(it);
}

// Draws `c` with its top left corner at x, y, then its children over it. A component that cannot
// get a layer is drawn straight onto `g`.
void Painter::PaintComponent(Graphics& g, const Component& c, int x, int y, const PointerState& pointer) {
    if (&c == skipped_) return;
    // ReadyLayer calls back here for the same component to fill its layer; without the first test
    // that would recurse without end.
    if (&c != layerBeingDrawn_ && WorthALayer(c) && DrawLayer(g, c, x, y, pointer)) return;
    const RectF r(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(c.width), static_cast<REAL>(c.height));
    // A disabled component shows neither hover nor press, and a press shows only while the pointer
    // is still over the component.
    const bool hovered = pointer.hovered == c.name && !c.disabled;
    const bool pressed = hovered && pointer.pressed == c.name;
    switch (c.kind) {
        // These kinds draw nothing of their own, but their children are still painted below.
        case Kind::Window:
        case Kind::Timer:
        case Kind::HostBox:
            break;
        case Kind::PictureBox:
            if (c.backColour != kNoColour) Fill(g, r, Rgb(c.backColour));
            DrawPicture(g, c.picture, r);
            if (hovered && c.events.click) FillRounded(g, r, 4, SolidBrush(Color(40, 255, 255, 255)));
            break;
        case Kind::Label:
            if (c.backColour != kNoColour) Fill(g, r, Rgb(c.backColour));
            DrawPicture(g, c.picture, r);
            // Text wraps once the label is higher than two font sizes plus 4: with size 12, from a
            // height of 29.
            DrawText(g, c.text, r, c.fontName, c.fontSize, c.bold, c.textColour, c.align,
                     c.height > c.fontSize * 2 + 4);
            break;
        case Kind::Button:
        case Kind::SuperButton: {
            // A picture that cannot be decoded counts as none, so a button with a caption still
            // gets the drawn face.
            if (c.picture && Decoded(c.picture)) {
                DrawPicture(g, c.picture, r);
            } else if (!c.text.empty()) {
                LinearGradientBrush face(r, Color(255, 52, 66, 92), Color(255, 30, 38, 56), LinearGradientModeVertical);
                FillRounded(g, r, 4, face);
                StrokeRounded(g, r, 4, Color(255, 70, 96, 130));
            }
            if (pressed)
                FillRounded(g, r, 4, SolidBrush(Color(70, 0, 0, 0)));
            else if (hovered)
                FillRounded(g, r, 4, SolidBrush(Color(48, 255, 255, 255)));
            const RectF textRect = pressed ? RectF(r.X + 1, r.Y + 1, r.Width, r.Height) : r;
            DrawText(g, c.text, textRect, c.fontName, c.fontSize, c.bold, c.disabled ? 0x808080 : c.textColour, 1);
            // Drawn last, so the dark veil dims the picture and the caption alike.
            if (c.disabled) FillRounded(g, r, 4, SolidBrush(Color(110, 10, 12, 18)));
            break;
        }
        case Kind::ShapeBox:
        case Kind::GroupBox:
        case Kind::WebView:
            if (c.backColour != kNoColour) FillRounded(g, r, 6, SolidBrush(Rgb(c.backColour, 238)));
            if (c.borderColour != kNoColour) StrokeRounded(g, r, 6, Rgb(c.borderColour));
            DrawPicture(g, c.picture, r);
            break;
        case Kind::Edit:
            // Just the box and its frame; the text is shown by the real EDIT control that
            // SyncEdits places inside.
            FillRounded(g, r, 3, SolidBrush(Rgb(c.backColour == kNoColour ? 0x181008 : c.backColour)));
            StrokeRounded(g, r, 3, Rgb(c.borderColour == kNoColour ? 0x6A4A35 : c.borderColour));
            break;
        case Kind::ProgressBar: {
            FillRounded(g, r, 4, SolidBrush(Color(255, 20, 26, 38)));
            StrokeRounded(g, r, 4, Color(255, 52, 70, 98));
            if (c.position > 0) {
                // The position is a percentage of the width inside the frame: 50 on a bar 204 wide
                // fills (204 - 4) * 50 / 100 = 100.
                const RectF fill(r.X + 2, r.Y + 2, (r.Width - 4) * static_cast<REAL>(c.position) / 100, r.Height - 4);
                // The gradient spans the whole bar and not just the filled part, so a given spot
                // keeps its colour as the bar grows.
                LinearGradientBrush brush(RectF(r.X, r.Y, r.Width, r.Height), Color(255, 40, 150, 230),
                                          Color(255, 240, 200, 110), LinearGradientModeHorizontal);
                FillRounded(g, fill, 3, brush);
            }
            DrawText(g, std::to_string(c.position) + "%", r, c.fontName, 12, true, 0xFFFFFF, 1);
            break;
        }
        case Kind::Tab:
            PaintTab(g, c, x, y, pointer);
            break;
        case Kind::IconList:
            PaintList(g, c, x, y, pointer);
            return;  // an icon list has no children
    }

    if (c.children.empty()) return;
    GraphicsState saved = g.Save();
    // Children are cut to their parent's box, except those of a tab, which may reach outside it.
    // The Restore below ends the clip for the next sibling.
    if (c.kind != Kind::Tab) g.IntersectClip(r);
    for (auto it = c.children.rbegin(); it != c.children.rend(); ++it)
        if (ShownIn(**it, &c)) PaintComponent(g, **it, x + (*it)->left, y + (*it)->top, pointer);
    g.Restore(saved);
}

// ---- Layers ----

namespace {

// The part of the pointer's state that shows on `c` and what it holds.
void PointerIn(const Component& c, const PointerState& pointer, PointerState& in) {
    // Item and header are taken over only with the hovered component itself, so pointer movement
    // elsewhere leaves this layer's key unchanged. `in` has to start out empty.
    if (c.name == pointer.hovered) {
        in.hovered = c.name;
        in.hoveredItem = pointer.hoveredItem;
        in.hoveredHeader = pointer.hoveredHeader;
    }
    if (c.name == pointer.pressed) in.pressed = c.name;
    for (const Component* child : c.children) PointerIn(*child, pointer, in);
}

}  // namespace

bool Painter::LayerKey::operator==(const LayerKey& o) const {
    return revision == o.revision && pointer.hovered == o.pointer.hovered && pointer.pressed == o.pointer.pressed &&
           pointer.hoveredItem == o.pointer.hoveredItem && pointer.hoveredHeader == o.pointer.hoveredHeader &&
           deviceWidth == o.deviceWidth && deviceHeight == o.deviceHeight;
}

bool Painter::WorthALayer(const Component& c) {
    // Large pictures with children (the skin panel) and icon lists (the hero
    // grid) cost the most to draw and change the least between frames.
    if (c.kind == Kind::IconList) return true;
    const bool container = c.kind == Kind::ShapeBox || c.kind == Kind::GroupBox || c.kind == Kind::PictureBox;
    // The area is in layout pixels: 200 by 200 is just enough, 199 by 200 is not.
    return container && !c.children.empty() && c.width * c.height >= 40000;
}

// Returns the layer of `c`, drawn anew if its key no longer matches, or null when its size rounds
// to nothing or the pixels cannot be had. `redrawn` is set to true but not to false, so the caller
// must initialise it.
Painter::Layer* Painter::ReadyLayer(const Component& c, REAL scaleX, REAL scaleY, const PointerState& pointer,
                                    bool* redrawn) {
    const int deviceW = static_cast<int>(c.width * scaleX + 0.5f), deviceH = static_cast<int>(c.height * scaleY + 0.5f);
    if (deviceW <= 0 || deviceH <= 0) return nullptr;
    // The revision covers everything drawn inside `c`, but not where `c`
    // stands: a layer is drawn once and then only moved.
    LayerKey key;
    key.revision = c.revision;
    PointerIn(c, pointer, key.pointer);
    key.deviceWidth = deviceW;
    key.deviceHeight = deviceH;

    // This reference is held while nested components add layers of their own below, so layers_
    // must be a container that does not move its elements.
    Layer& layer = layers_[&c];
    layer.lastPaint = paints_;
    if (layer.drawn && layer.key == key) return &layer;
    if (!layer.pixels.Resize(deviceW, deviceH)) {
        // Removed, so that no entry without usable pixels stays behind; the caller then draws the
        // component directly.
        layers_.erase(&c);
        return nullptr;
    }
    layer.pixels.Clear();
    layer.key = std::move(key);
    {
        // In a block of its own, so the Graphics is gone before the pixels are used. The component
        // is drawn at 0, 0 in layout units and the transform brings it to device size.
        Graphics lg(layer.pixels.Canvas());
        Prepare(lg);
        lg.ScaleTransform(scaleX, scaleY);
        // Saved and restored because a component inside may fill its own layer during this call.
        const Component* outer = layerBeingDrawn_;
        layerBeingDrawn_ = &c;
        PaintComponent(lg, c, 0, 0, pointer);
        layerBeingDrawn_ = outer;
    }
    layer.drawn = true;
    if (redrawn) *redrawn = true;
    return &layer;
}

bool Painter::DrawLayer(Graphics& g, const Component& c, int x, int y, const PointerState& pointer) {
    Matrix transform;
    g.GetTransform(&transform);
    REAL m[6];
    transform.GetElements(m);
    // A layer has only a horizontal and a vertical scale, so under rotation or shear the component
    // is painted directly.
    if (m[1] != 0 || m[2] != 0) return false;
    Layer* layer = ReadyLayer(c, m[0], m[3], pointer);
    if (!layer) return false;
    const InterpolationMode mode = g.GetInterpolationMode();
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    // The target covers as many device pixels as the layer has, apart from rounding, so nearest
    // neighbour copies them unfiltered.
    g.DrawImage(
        layer->pixels.Canvas(),
        RectF(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(c.width), static_cast<REAL>(c.height)), 0,
        0, static_cast<REAL>(layer->pixels.width()), static_cast<REAL>(layer->pixels.height()), UnitPixel);
    g.SetInterpolationMode(mode);
    return true;
}

void Painter::PaintTab(Graphics& g, const Component& c, int x, int y, const PointerState& pointer) {
    for (std::size_t i = 0; i < c.pageCaptions.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // Headers stand one below the other: with headerTop 10 and headerHeight 30, page 3 starts
        // at y + 70. Pages count from 1.
        const RectF r(static_cast<REAL>(x), static_cast<REAL>(y + c.headerTop + c.headerHeight * (n - 1)),
                      static_cast<REAL>(c.headerWidth), static_cast<REAL>(c.headerHeight));
        const bool current = n == c.currentPage;
        if (current) {
            if (Decoded(c.picture))
                DrawPicture(g, c.picture, r);
            else
                Fill(g, r, Color(255, 30, 40, 60));
        } else if (pointer.hovered == c.name && pointer.hoveredHeader == n) {
            Fill(g, r, Color(40, 255, 255, 255));
        }
        DrawText(g, c.pageCaptions[i], r, c.fontName, c.fontSize, c.bold, current ? 0x6EC8F0 : 0xAA968A, 1);
    }
}

void Painter::PaintList(Graphics& g, const Component& c, int x, int y, const PointerState& pointer) {
    const RectF r(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(c.width), static_cast<REAL>(c.height));
    if (c.backColour != kNoColour) FillRounded(g, r, 6, SolidBrush(Rgb(c.backColour, 238)));
    const ListGrid grid = GridOf(c);
    GraphicsState saved = g.Save();
    // Items scrolled half out stop inside the frame, not on it.
    {
        GraphicsPath inside;
        RoundRect(inside, RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2), 5);
        g.SetClip(&inside, CombineModeIntersect);
    }
    // Skips the rows scrolled out above. When the scroll less the margin is 250, cells are 100
    // high and there are 4 columns, two rows go and drawing starts at index 8. A scroll within the
    // margin starts at 0.
    const int first = std::max(0, (grid.scroll - kListMargin) / grid.cellHeight) * grid.columns;
    for (int i = first; i < static_cast<int>(c.items.size()); ++i) {
        const pack::Rect place = CellRect(grid, i + 1);
        const int cx = x + place.left, cy = y + place.top;
        // Later items are in the same row or lower, so the first one under the frame ends the
        // loop.
        if (cy > y + c.height) break;
        const RectF cell(static_cast<REAL>(cx), static_cast<REAL>(cy), static_cast<REAL>(place.width - kCellGap),
                         static_cast<REAL>(place.height - kCellGap));
        const bool selected = c.selectedItem == i + 1;
        const bool hot = pointer.hovered == c.name && pointer.hoveredItem == i + 1;
        if (selected || hot)
            FillRounded(g, cell, 4, SolidBrush(selected ? Color(90, 240, 200, 110) : Color(36, 255, 255, 255)));
        const auto& values = c.items[static_cast<std::size_t>(i)].values;
        // Stops at the shorter list, so an item with fewer values than there are elements leaves
        // the rest blank.
        for (std::size_t e = 0; e < c.elements.size() && e < values.size(); ++e) {
            const ListElement& el = c.elements[e];
            const RectF er(static_cast<REAL>(cx + el.left), static_cast<REAL>(cy + el.top), static_cast<REAL>(el.width),
                           static_cast<REAL>(el.height));
            if (el.kind == 1)
                DrawElementPicture(g, values[e].picture, er, el.drawMode == 1);
            else
                DrawText(g, values[e].text, er, el.font, el.fontSize, false, el.colour, el.align, el.option);
        }
        // After the elements, so that an item's picture does not cover the outline.
        if (selected) StrokeRounded(g, cell, 4, Color(255, 240, 200, 110));
    }
    if (grid.HasScrollBar()) {
        const int contentH = grid.contentHeight, scroll = grid.scroll;
        const REAL trackX = r.X + r.Width - kScrollBarWidth - 2;
        // A dark track and a solid, outlined thumb: it stands out on the
        // light hero grid and on the dark skin panel alike.
        FillRounded(g, RectF(trackX, r.Y + 4, kScrollBarWidth, r.Height - 8), 4, SolidBrush(Color(70, 0, 0, 0)));
        // The thumb takes the visible share of the track: a list 408 high with 816 of content has
        // a track of 400 and a thumb of 200. It does not get shorter than 24.
        const REAL thumbH = std::max<REAL>(24, (r.Height - 8) * c.height / contentH);
        // The scroll is spread over the track left free: in that list a scroll of 204 out of 408
        // moves the thumb 100 down. The lower bound of 1 prevents a division by zero.
        const REAL thumbY = r.Y + 4 + (r.Height - 8 - thumbH) * scroll / std::max(1, contentH - c.height);
        const RectF thumb(trackX, thumbY, kScrollBarWidth, thumbH);
        FillRounded(g, thumb, 4, SolidBrush(Color(255, 58, 142, 200)));
        StrokeRounded(g, thumb, 4, Color(255, 18, 52, 84));
    }
    // Before the border, which lies on the outer edge that the inset clip would cut off.
    g.Restore(saved);
    if (c.borderColour != kNoColour) StrokeRounded(g, r, 6, Rgb(c.borderColour));
}

void Painter::DrawElementPicture(Graphics& g, const PictureRef& picture, const RectF& rect, bool stretch) {
    Bitmap* bitmap = Decoded(picture);
    if (!bitmap) return;
    const REAL w = static_cast<REAL>(bitmap->GetWidth()), h = static_cast<REAL>(bitmap->GetHeight());
    if (stretch || (w <= rect.Width && h <= rect.Height)) return DrawPicture(g, picture, rect, stretch);
    // At its own size it would be cut: shrunk whole into the element instead.
    const REAL shrink = std::min(rect.Width / w, rect.Height / h);
    DrawPicture(g, picture, RectF(rect.X, rect.Y, w * shrink, h * shrink), true);
}

}  // namespace pack::win32
