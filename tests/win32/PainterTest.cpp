// The painter's kept layers against a drawing from scratch: after every kind
// of change the picture must be the one a new painter makes, so a layer is
// drawn again whenever its component's revision or the pointer over it moved.
#include <windows.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "pack/Geometry.h"
#include "pack/win32/FrameBuffer.h"
#include "pack/win32/Painter.h"

namespace {

using namespace pack;

constexpr int kWidth = 300, kHeight = 200;

std::vector<std::uint32_t> Pixels(Gdiplus::Bitmap& bitmap, int width, int height) {
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data;
    std::vector<std::uint32_t> pixels;
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return pixels;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    bitmap.UnlockBits(&data);
    return pixels;
}

std::vector<std::uint32_t> Render(win32::Painter& painter, const Pack& pack, const PointerState& pointer) {
    Gdiplus::Bitmap bitmap(kWidth, kHeight, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(255, 12, 16, 24));
        pack.Read([&](const Component& root) { painter.Paint(g, root, pointer); });
    }
    return Pixels(bitmap, kWidth, kHeight);
}

// GDI+ for the test's painters, and a pack of the pictures' size.
struct Win32Painter : ::testing::Test {
    ULONG_PTR gdiplus = 0;
    Pack pack;
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr), Gdiplus::Ok);
        pack.Root().width = kWidth;
        pack.Root().height = kHeight;
    }
    void TearDown() override {
        if (gdiplus) Gdiplus::GdiplusShutdown(gdiplus);
    }
};

TEST_F(Win32Painter, KeptLayersMatchAFreshDrawingAfterEveryChange) {
    // A panel large enough for a layer, holding a filled label and an
    // icon list (a layer inside the layer).
    pack.Add("", "panel", Kind::ShapeBox, 10, 10, 260, 180).backColour = 0x403020;
    pack.Add("panel", "label", Kind::Label, 10, 10, 60, 20).backColour = 0x00C0FF;
    Component& list = pack.Add("panel", "list", Kind::IconList, 10, 50, 200, 100);
    list.backColour = 0x102030;
    ListElement text;
    text.width = 40;
    text.height = 20;
    pack.ListAddElement("list", text);
    for (int i = 0; i < 4; ++i) pack.ListAddItem("list");

    win32::Painter kept;
    PointerState pointer;
    std::vector<std::uint32_t> before = Render(kept, pack, pointer);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kWidth * kHeight));
    struct Step {
        const char* what;
        std::function<void()> change;
        bool visible;  // the picture changes
    };
    const Step steps[] = {
        {"label moved within the panel", [&] { pack.SetLeft("label", 40); }, true},
        {"item selected in the inner list", [&] { pack.ListSelectItem("list", 2); }, true},
        {"panel moved", [&] { pack.SetTop("panel", 0); }, true},
        {"pointer over an item",
         [&] {
             pointer.hovered = "list";
             pointer.hoveredItem = 1;
         },
         true},
        {"pointer over another item", [&] { pointer.hoveredItem = 3; }, true},
        {"label hidden", [&] { pack.SetVisible("label", false); }, true},
        {"text of the hidden label", [&] { pack.SetText("label", "x"); }, false},
        {"label shown again", [&] { pack.SetVisible("label", true); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<std::uint32_t> now = Render(kept, pack, pointer);
        win32::Painter fresh;
        EXPECT_TRUE(now == Render(fresh, pack, pointer)) << step.what;
        EXPECT_EQ(now != before, step.visible) << step.what;
        before = now;
    }
}

// 48 x 24: red, its right 8 columns blue; and a white square.
const unsigned char kWideBadgePng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x30, 0x00, 0x00, 0x00, 0x18, 0x08, 0x02, 0x00, 0x00, 0x00, 0x33, 0x9F, 0xE9, 0x8B, 0x00, 0x00, 0x00,
    0x33, 0x49, 0x44, 0x41, 0x54, 0x48, 0xC7, 0xED, 0xCE, 0x31, 0x11, 0x00, 0x30, 0x0C, 0xC4, 0xB0, 0xA4, 0xFC,
    0x39, 0x37, 0x04, 0xD2, 0xB1, 0xF7, 0x8B, 0x4C, 0xC0, 0xEA, 0x5B, 0x99, 0xBA, 0xF6, 0xF3, 0x09, 0x79, 0x9E,
    0x01, 0x01, 0x01, 0x01, 0xA5, 0x03, 0x02, 0x02, 0x02, 0x4A, 0x07, 0x04, 0x04, 0xF4, 0xBB, 0x01, 0xFB, 0xD8,
    0x02, 0x2F, 0xB1, 0x0B, 0x55, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
const unsigned char kWhitePng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                   0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02,
                                   0x00, 0x00, 0x00, 0x4B, 0x6D, 0x29, 0xDC, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44,
                                   0x41, 0x54, 0x08, 0xD7, 0x63, 0xFC, 0xFF, 0xFF, 0x3F, 0x03, 0x36, 0xC0, 0xC4,
                                   0x80, 0x03, 0x0C, 0x4E, 0x09, 0x00, 0x56, 0xD4, 0x03, 0x0D, 0x61, 0xEB, 0x68,
                                   0x7E, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kWidth + x)];
}
int Red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// A picture larger than its element shows whole, and items scrolled half out
// of a list stop inside its frame.
TEST_F(Win32Painter, ListPicturesShowWholeAndItemsStayInsideTheFrame) {
    // Six white squares of 60 in a list 100 high, scrolled by 20: the
    // second row runs past the list's bottom edge (y 109), its frame.
    Component& list = pack.Add("", "list", Kind::IconList, 10, 10, 200, 100);
    list.backColour = 0x000000;
    list.borderColour = 0x00FF00;
    ListElement square;
    square.kind = 1;
    square.width = square.height = 60;
    square.drawMode = 1;
    pack.ListAddElement("list", square);
    const PictureRef white = MakePicture(Bytes(std::begin(kWhitePng), std::end(kWhitePng)));
    for (int i = 1; i <= 6; ++i) pack.ListSetItemImage("list", pack.ListAddItem("list"), 1, white);
    pack.ListScrollTo("list", 20);
    // The badge at its own size in an element of 40 x 20, at (18, 124).
    pack.Add("", "badges", Kind::IconList, 10, 120, 200, 60);
    ListElement badge;
    badge.kind = 1;
    badge.width = 40;
    badge.height = 20;
    pack.ListAddElement("badges", badge);
    pack.ListSetItemImage("badges", pack.ListAddItem("badges"), 1,
                          MakePicture(Bytes(std::begin(kWideBadgePng), std::end(kWideBadgePng))));

    win32::Painter painter;
    const std::vector<std::uint32_t> pixels = Render(painter, pack, PointerState());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    pack.Read([&](const Component&) {
        const ListGrid grid = GridOf(list);
        const Rect cell = CellRect(grid, 4);  // second row, second column
        ASSERT_GT(cell.top + 60, 100) << "the square runs past the list";
        const int x = 10 + cell.left + 30;
        EXPECT_EQ(At(pixels, x, 10 + 95), 0xFFFFFFFFu) << "the square inside the list";
        // The frame's row, the list's last: the frame or the list's face
        // there, never the square (Wine draws the 1-pixel frame a pixel
        // lower than Windows, so its colour is not checked).
        EXPECT_NE(At(pixels, x, 10 + 99), 0xFFFFFFFFu) << "the square on the frame";
    });
    // Shrunk to 40 x 20: the blue end shows in the element's last columns.
    const std::uint32_t end = At(pixels, 18 + 38, 124 + 10);
    EXPECT_TRUE(Blue(end) > 150 && Red(end) < 100) << std::hex << end;
    EXPECT_GT(Red(At(pixels, 18 + 10, 124 + 10)), 150);
    EXPECT_LT(Red(At(pixels, 18 + 10, 124 + 22)), 100) << "nothing below the element";
}

// The window's frames, composed from the floating panel's layer and a kept
// drawing of the rest, against a painter drawing the whole tree from scratch,
// after every kind of change: the panel moving, its look, the look of the
// rest and of the panel's tab, the pointer on either, and a label over the
// panel. Blending may round a channel by one step.
TEST_F(Win32Painter, ComposedFramesMatchAFreshDrawingWhileAPanelSlides) {
    {
        constexpr int kW = 400, kH = 260;
        pack.Root().width = kW;
        pack.Root().height = kH;
        Component& tab = pack.Add("", "tab", Kind::Tab, 0, 10, 400, 250);
        tab.pageCaptions = {"one", "two"};
        tab.headerWidth = 40;
        tab.headerHeight = 30;
        pack.Add("tab", "over", Kind::Label, 300, 0, 60, 20).backColour = 0x2040F0;  // above the panel
        Component& panel = pack.Add("tab", "panel", Kind::ShapeBox, 380, 20, 230, 200);
        panel.backColour = 0x405060;  // drawn at alpha 238: what is behind shows through
        panel.borderColour = 0xC0C0C0;
        pack.Add("panel", "inner", Kind::Button, 20, 20, 80, 30).text = "in";
        pack.Add("tab", "outside", Kind::Button, 60, 60, 80, 30).text = "out";
        pack.Add("tab", "back", Kind::Label, 40, 100, 300, 120).backColour = 0x10A010;

        const auto pixels = [&](const win32::FrameBuffer& frame) {
            GdiFlush();
            return Pixels(*frame.Canvas(), kW, kH);
        };
        const auto freshFrame = [&](const PointerState& pointer) {
            win32::Painter painter;
            win32::FrameBuffer frame;
            RECT changed;
            pack.Read([&](const Component& root) { painter.Compose(frame, kW, kH, 1.0, root, pointer, changed); });
            return pixels(frame);
        };
        const auto differ = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
            int worst = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                for (int shift = 0; shift < 24; shift += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                     static_cast<int>((b[i] >> shift) & 0xFF)));
            return worst;
        };

        win32::Painter kept;
        win32::FrameBuffer frame;
        PointerState pointer;
        const auto compose = [&](RECT& changed) {
            pack.Read([&](const Component& root) { kept.Compose(frame, kW, kH, 1.0, root, pointer, changed); });
            return pixels(frame);
        };
        RECT changed;
        std::vector<std::uint32_t> before = compose(changed);
        EXPECT_TRUE(EqualRect(&changed, std::array<RECT, 1>{{{0, 0, kW, kH}}}.data())) << "the first frame is whole";
        {
            // The panel blended in by hand, against GDI+ drawing it in place.
            Gdiplus::Bitmap bitmap(kW, kH, PixelFormat32bppPARGB);
            {
                Gdiplus::Graphics g(&bitmap);
                g.Clear(Gdiplus::Color(255, 12, 16, 24));
                win32::Painter painter;
                pack.Read([&](const Component& root) { painter.Paint(g, root, pointer); });
            }
            HBITMAP drawn = nullptr;
            bitmap.GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &drawn);
            win32::FrameBuffer reference;
            reference.Resize(kW, kH);
            HDC source = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(source, drawn);
            BitBlt(reference.dc(), 0, 0, kW, kH, source, 0, 0, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
            DeleteObject(drawn);
            EXPECT_LE(differ(before, pixels(reference)), 2);
        }
        const auto slide = [&] { pack.SetLeft("panel", pack.Left("panel") - 48); };
        struct Step {
            const char* what;
            std::function<void()> change;
        };
        const Step steps[] = {
            {"panel slid in", slide},
            {"panel slid further", slide},
            {"panel's button pressed", [&] { pointer.hovered = pointer.pressed = "inner"; }},
            {"panel slid with its button pressed", slide},
            {"button beside the panel hovered",
             [&] {
                 pointer.pressed.clear();
                 pointer.hovered = "outside";
             }},
            {"text behind the panel", [&] { pack.SetText("outside", "changed"); }},
            {"text on the panel", [&] { pack.SetText("inner", "new"); }},
            {"the tab's other page (its headers)", [&] { pack.SetCurrentPage("tab", 2); }},
            {"back on the first page", [&] { pack.SetCurrentPage("tab", 1); }},
            {"panel under the label drawn over it", [&] { pack.SetTop("panel", 0); }},
            {"panel slid from under it", [&] { pack.SetTop("panel", 30); }},
            {"panel hidden", [&] { pack.SetVisible("panel", false); }},
            {"panel shown", [&] { pack.SetVisible("panel", true); }},
        };
        for (const Step& step : steps) {
            step.change();
            const std::vector<std::uint32_t> now = compose(changed);
            EXPECT_LE(differ(now, freshFrame(pointer)), 1) << step.what;
            EXPECT_TRUE(now != before) << step.what;
            EXPECT_FALSE(IsRectEmpty(&changed)) << step.what;
            before = now;
        }
        // Nothing changed: nothing to copy to the screen.
        compose(changed);
        EXPECT_TRUE(IsRectEmpty(&changed));
        // A step of the slide changes only where the panel was and is.
        slide();
        const std::vector<std::uint32_t> now = compose(changed);
        EXPECT_EQ(changed.top, 40);  // the tab stands at 10
        EXPECT_LT(changed.bottom - changed.top, kH - 30);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const POINT p = {x, y};
                const std::size_t i = static_cast<std::size_t>(y * kW + x);
                if (!PtInRect(&changed, p)) {
                    ASSERT_EQ(now[i], before[i]) << x << "," << y;
                }
            }
    }
}

}  // namespace
