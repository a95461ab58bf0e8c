// The skin panel's slide as the window paints it: the hero page with 129 real
// icons, a hero's skins and preview, and for every 16-pixel step of the
// slide-in a full repaint of the window into an off-screen buffer, then a
// copy to a window's DC, the way the renderer does it. The slide looks smooth
// when a frame costs well under its 15 ms timer period.
//
//   bench_slide GAMEDIR CATALOGUE [ROUNDS]
// Prints the median and the slowest frame, and the slide-in's length when
// every step waits for the longer of the timer period and its frame.
#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Globals.h"
#include "catalog/HeroDatabase.h"
#include "platform/Console.h"
#include "platform/Settings.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/SkinPanel.h"
#include "ui/pack/HeadlessHost.h"
#include "ui/pack/win32/FrameBuffer.h"
#include "ui/pack/win32/Painter.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Processor time of this thread: the machine's other work does not count.
double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

int Run(const std::vector<Text>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_slide GAMEDIR CATALOGUE [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 5;
    CreateGlobals();
    BuildMainWindowLayout(mainWindow);
    pack::HeadlessHost host(mainWindow);
    GameDirectory.Set(args[0]);
    if (!TheHeroDatabase().Open(args[1], LoadSettings().cataloguePassword)) {
        std::fprintf(stderr, "bench_slide: the catalogue did not open\n");
        return 1;
    }
    BuildFullHeroList();
    host.ChoosePage(ui::TabName(), 2);
    ShowHeroSkins(1);
    PreviewSkin(2);
    mainWindow.SetTimerPeriod(ui::SlideInTimer(), 0);  // the bench ticks it itself

    // A real window, so the copy to the screen goes through the display driver.
    HWND window = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 1019, 705, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "bench_slide: no window\n");
        return 1;
    }
    HDC dc = GetDC(window);
    pack::win32::Painter painter;
    pack::win32::FrameBuffer frame;
    const pack::win32::PointerState pointer;
    const auto paint = [&] {
        frame.Present(dc, 1019, 705, pack::win32::Painter::kBackground, [&](Gdiplus::Graphics& g) {
            mainWindow.Read([&](const pack::Component& root) { painter.Paint(g, root, pointer); });
        });
        GdiFlush();
    };
    paint();  // pictures decoded once, as the grid's first paint does
    std::vector<double> frames;
    double slideMs = 0;
    const double cpuStart = ThreadCpuMs();
    for (int round = 0; round < rounds; ++round) {
        mainWindow.SetLeft(ui::SkinPanelName(), ui::kPanelStart);
        double total = 0;
        int steps = 0;
        while (mainWindow.Left(ui::SkinPanelName()) > ui::kPanelIn && steps < 100) {
            SlideInTick();
            const auto start = std::chrono::steady_clock::now();
            paint();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            frames.push_back(ms);
            total += std::max(ms, static_cast<double>(ui::kSlidePeriodMs));
            ++steps;
        }
        slideMs += total;
        if (round == 0) std::printf("slide-in: %d steps from %d to %d\n", steps, ui::kPanelStart, ui::kPanelIn);
    }
    const double cpuPerFrame = (ThreadCpuMs() - cpuStart) / static_cast<double>(frames.size());
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-40s %9s %9s %9s\n", "Benchmark", "median", "p95", "slowest");
    std::printf("%-40s %6.2f ms %6.2f ms %6.2f ms\n", "Slide/FullRepaintPerStep", Median(frames),
                sorted[sorted.size() * 95 / 100], sorted.back());
    std::printf("Slide/processor time per step (mean): %.2f ms\n", cpuPerFrame);
    std::printf("Slide/slide-in length at %d ms a step: %.0f ms (the timer alone: %d ms)\n", ui::kSlidePeriodMs,
                slideMs / rounds, 58 * ui::kSlidePeriodMs);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    TheHeroDatabase().Close();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const int code = Run(platform::ArgumentTexts(argc, argv));
    Gdiplus::GdiplusShutdown(token);
    return code;
}
