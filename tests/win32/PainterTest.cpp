// The painter's kept layers against a drawing from scratch: after every kind
// of change the picture must be the one a new painter makes, so a layer is
// drawn again whenever its component's revision or the pointer over it moved.
#include <windows.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/pack/win32/Painter.h"

namespace {

using namespace pack;

constexpr int kWidth = 300, kHeight = 200;

std::vector<std::uint32_t> Render(win32::Painter& painter, const Pack& pack, const PointerState& pointer) {
    Gdiplus::Bitmap bitmap(kWidth, kHeight, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(255, 12, 16, 24));
        pack.Read([&](const Component& root) { painter.Paint(g, root, pointer); });
    }
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    Gdiplus::BitmapData data;
    std::vector<std::uint32_t> pixels;
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return pixels;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        pixels.insert(pixels.end(), row, row + kWidth);
    }
    bitmap.UnlockBits(&data);
    return pixels;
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

}  // namespace
