// Worker threads hammer a real window's components (labels, pictures, lists,
// image groups, timers) while its message loop paints and ticks: the pack's
// contract allows it, though the program itself posts instead, and the
// testing mode's count of such calls sees them.
#include <windows.h>
#include <gdiplus.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "pack/win32/HostWindow.h"

namespace {

const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
                    0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F,
                    0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47, 0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(Win32Window, WorkersChangeComponentsWhileTheWindowRuns) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr), Gdiplus::Ok);
    {
        pack::Pack pack;
        pack.Root().width = 400;
        pack.Root().height = 300;
        pack.SetTitle("hammer");
        pack.Add("", "label", pack::Kind::Label, 10, 10, 200, 20);
        pack.Add("", "picture", pack::Kind::PictureBox, 10, 40, 64, 64);
        pack.Add("", "edit", pack::Kind::Edit, 100, 40, 120, 26);
        pack.Add("", "list", pack::Kind::IconList, 10, 110, 380, 180);
        std::atomic<int> ticks{0};
        pack.Add("", "timer", pack::Kind::Timer, 0, 0, 0, 0).events.tick = [&] { ++ticks; };
        pack::ListElement element;
        element.kind = 1;
        element.width = element.height = 40;
        element.drawMode = 1;
        pack.ListAddElement("list", element);

        pack.CountOffThreadCalls();
        pack::win32::HostWindow window(pack);
        ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr), nullptr));
        pack::ImageGroup group;
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w) {
            workers.emplace_back([&, w] {
                for (int i = 0; i < 1500; ++i) {
                    pack.SetText("label", std::to_string(w) + ":" + std::to_string(i));
                    pack.SetText("edit", std::to_string(i));
                    // Valid, empty and undecodable pictures alike.
                    pack.SetPicture("picture", i % 3 == 0 ? kPng : i % 3 == 1 ? Bytes() : Bytes{1, 2, 3});
                    pack.SetTimerPeriod("timer", (i + w) % 3);
                    const int item = pack.ListAddItem("list", i % 10 == 0);
                    pack.ListSetItemImage("list", item, 1, group.GetImage(group.AddImage(kPng)));
                    pack.ListScrollTo("list", i);
                    if (i % 200 == 0) {
                        group.Clear();  // the list keeps showing what it holds
                        pack.ListClear("list");
                        pack.ListAddElement("list", element);
                    }
                }
            });
        }
        std::thread closer([&] {
            for (auto& t : workers) t.join();
            pack.SetTimerPeriod("timer", 1);
            window.Post([&] { window.Close(); });
        });
        window.RunMessageLoop();
        closer.join();
        EXPECT_EQ(window.handle(), nullptr);
        EXPECT_EQ(pack.TimerPeriod("timer"), 1);
        // Every worker's calls, and the closer's, came from off the window thread.
        EXPECT_GE(pack.OffThreadCalls(), 4 * 1500 * 7);
        EXPECT_EQ(pack.FirstOffThreadCall(), "SetText");
        // The window is gone: calls from late workers change the model only.
        pack.SetText("label", "after");
        EXPECT_EQ(pack.GetText("label"), "after");
    }
    Gdiplus::GdiplusShutdown(gdiplus);
}

}  // namespace
