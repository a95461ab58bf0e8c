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
#include <vector>

#include "ui/pack/win32/FrameBuffer.h"
#include "ui/pack/win32/Painter.h"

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

TEST(Win32Painter, KeptLayersMatchAFreshDrawingAfterEveryChange) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr), Gdiplus::Ok);
    {
        // A panel large enough for a layer, holding a filled label and an
        // icon list (a layer inside the layer).
        Pack pack;
        pack.Root().width = kWidth;
        pack.Root().height = kHeight;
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
    Gdiplus::GdiplusShutdown(gdiplus);
}

// The window's frames, composed from the floating panel's layer and a kept
// drawing of the rest, against a painter drawing the whole tree from scratch,
// after every kind of change: the panel moving, its look, the look of the
// rest and of the panel's tab, the pointer on either, and a label over the
// panel. Blending may round a channel by one step.
TEST(Win32Painter, ComposedFramesMatchAFreshDrawingWhileAPanelSlides) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr), Gdiplus::Ok);
    {
        constexpr int kW = 400, kH = 260;
        Pack pack;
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
    Gdiplus::GdiplusShutdown(gdiplus);
}

}  // namespace
