// The real window moved to monitors of another scale, as the system tells it
// with WM_DPICHANGED (Wine never sends it: the test does): the window takes
// the system's rectangle when it fits the monitor's work area, shrinks its
// content when it does not, and clicks are unscaled by the same factor.
#include <windows.h>

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pack/win32/HostWindow.h"

namespace {

// Empties the thread's queue and returns; unlike a GetMessage loop it does not wait when nothing
// is queued. The checks rely on this to have posted input handled before they look.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A click at a point of the window's client area, as the system sends it.
void ClickAt(HWND window, int x, int y) {
    // Both halves are only posted, so the click takes effect in the Pump that follows.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
}

// A rectangle that touches no monitor still gets the nearest one's work area. cbSize has to be set
// before the call, or GetMonitorInfoW fails.
RECT WorkAreaOf(const RECT& r) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// GDI+ for the length of a test.
struct GdiPlus {
    GdiPlus() {
        const Gdiplus::GdiplusStartupInput input;
        ready = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiPlus() {
        if (ready) Gdiplus::GdiplusShutdown(token);
    }
    // Shut down only if startup succeeded, since the token means nothing otherwise.
    ULONG_PTR token = 0;
    bool ready = false;
};

TEST(Win32Window, FollowsTheScaleOfTheMonitorItIsMovedTo) {
    const GdiPlus gdiplus;
    ASSERT_TRUE(gdiplus.ready);
    {
        // The pack and the window end with this block, while GDI+ is still running.
        pack::Pack pack;
        pack::Component& root = pack.Root();
        root.left = root.top = 20;
        root.width = 400;
        root.height = 300;
        int clicks = 0;
        pack.Add("", "button", pack::Kind::Button, 100, 100, 50, 30).events.click = [&] { ++clicks; };
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::wstring dump = std::wstring(folder) + L"dpi-test-model.txt";
        // A dump left by an earlier run must not satisfy the search at the end of the loop.
        DeleteFileW(dump.c_str());

        pack::win32::HostWindow window(pack);
        char dumpPath[MAX_PATH * 2];
        WideCharToMultiByte(CP_ACP, 0, dump.c_str(), -1, dumpPath, sizeof dumpPath, nullptr, nullptr);
        window.SetDumpPath(dumpPath);
        ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr), nullptr));
        HWND handle = window.handle();
        Pump();
        const RECT work = WorkAreaOf(RECT{20, 20, 420, 320});
        const int workW = work.right - work.left, workH = work.bottom - work.top;
        // Room for 400 x 300 doubled, so the 200 % case takes the branch that fits.
        ASSERT_GE(workW, 800);
        ASSERT_GE(workH, 600);

        struct Case {
            const char* what;
            UINT dpi;
            RECT suggested;  // as the system suggests it: the old rectangle scaled
        };
        // Each rectangle is 400 x 300 times dpi / 96: 480 gives a factor of 5, hence 2000 x 1500.
        const Case cases[] = {
            {"200 %, fits", 192, {work.left + 10, work.top + 10, work.left + 810, work.top + 610}},
            {"500 %, cannot fit", 480, {work.left + 30, work.top + 30, work.left + 2030, work.top + 1530}},
            {"back to 100 %", 96, {work.left + 40, work.top + 40, work.left + 440, work.top + 340}},
        };
        for (const Case& c : cases) {
            // Sent, not posted: the handler has returned before the next line, and the rectangle
            // it points to is still alive.
            SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&c.suggested));
            Pump();
            RECT shown;
            GetWindowRect(handle, &shown);
            const int width = shown.right - shown.left, height = shown.bottom - shown.top;
            const double wanted = c.dpi / 96.0;
            const double scale = window.scale();
            // The work area decides the branch, not the case's name: on 1920 x 1040 the 500 % case
            // is too wide, but a monitor with room for 2000 x 1500 must take the suggestion whole.
            if (400 * wanted <= workW && 300 * wanted <= workH) {
                EXPECT_TRUE(EqualRect(&shown, &c.suggested)) << c.what;
                EXPECT_DOUBLE_EQ(scale, wanted) << c.what;
            } else {
                EXPECT_LT(scale, wanted) << c.what;
                // The tighter side fills the work area: on 1920 x 1040 the height limits the scale
                // to 1040 / 300, about 3.467, and the width becomes 1386.
                EXPECT_TRUE(width == workW || height == workH) << c.what << ": as large as fits";
            }
            // The small addend keeps a product such as 1039.9999999999 from being truncated to a
            // pixel less.
            EXPECT_EQ(width, static_cast<int>(400 * scale + 1e-9)) << c.what;
            EXPECT_EQ(height, static_cast<int>(300 * scale + 1e-9)) << c.what;
            EXPECT_GE(shown.left, work.left) << c.what;
            EXPECT_GE(shown.top, work.top) << c.what;
            EXPECT_LE(shown.right, work.right) << c.what;
            EXPECT_LE(shown.bottom, work.bottom) << c.what;
            RECT client;
            GetClientRect(handle, &client);
            // No side borders, so client x coordinates are the content's times the scale.
            EXPECT_EQ(client.right, width) << c.what;

            // The button at 100, 100 (50 x 30) under the same factor.
            const int before = clicks;
            // The button's centre, 125, 115. At 200 % the click lands at 250, 230, which misses
            // the button unless it is divided by the scale.
            ClickAt(handle, static_cast<int>(125 * scale), static_cast<int>(115 * scale));
            EXPECT_EQ(clicks, before + 1) << c.what << ": a click on the button";
            // Five units left of and above the button's corner, so the count must stay where the
            // first click put it.
            ClickAt(handle, static_cast<int>(95 * scale), static_cast<int>(95 * scale));
            EXPECT_EQ(clicks, before + 1) << c.what << ": a click beside it";

            // What the end-to-end tests read.
            pack.SetText("button", c.what);
            Pump();
            std::ifstream file(dumpPath);
            std::stringstream text;
            text << file.rdbuf();
            char line[160];
            char scaleText[32];
            // Four significant digits, as the dump has to print them: 2 stays "2", 3.46667 becomes
            // "3.467".
            std::snprintf(scaleText, sizeof scaleText, "%.4g", scale);
            std::snprintf(line, sizeof line, "(screen) left=%ld top=%ld width=%d height=%d scale=%s\n", shown.left,
                          shown.top, width, height, scaleText);
            EXPECT_NE(text.str().find(line), std::string::npos) << c.what << ": " << line << text.str();
        }
    }
}

}  // namespace
