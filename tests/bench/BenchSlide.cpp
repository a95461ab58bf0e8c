// The skin panel's slide in the real window: the hero page with 129 real
// icons, then, round after round, a hero click that fills the panel and
// starts the slide-in on the window's own 15 ms timer, every step drawn by
// the renderer as the program draws it. The slide looks smooth when a frame
// costs well under the timer's period.
//
//   bench_slide GAMEDIR CATALOGUE [ROUNDS]
// Prints the scale the window draws at; the frames of the slide (the work
// each tick brings: the step, its paint and the copy to the screen): median,
// p95 and slowest; the frame of the click itself (the panel drawn again with
// the new hero); and the slide's length next to the same number of ticks of a
// timer that draws nothing, measured in the same run (Wine's timers do not
// keep to 15 ms). The slide's length runs from the end of the click's frame,
// when its timer runs, to the last step on the screen; the length from the
// click is printed beside it.
#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Program.h"
#include "catalog/HeroDatabase.h"
#include "pack/HeadlessHost.h"
#include "pack/win32/HostWindow.h"
#include "platform/Console.h"
#include "platform/Settings.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowLayout.h"
#include "ui/SkinPanel.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// As the program's manifest asks: the window gets the monitor's real DPI.
void BePerMonitorAware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto set = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set) set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // PER_MONITOR_AWARE_V2
}

// Dispatches one message, waiting up to `waitMs` for one; false when none came.
bool DispatchOne(DWORD waitMs, MSG& message) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

// Handles whatever is waiting, the paints included.
void Drain() {
    MSG message;
    while (DispatchOne(0, message)) {
    }
}

// `ticks` ticks of a 15 ms timer that does nothing else.
double TimerOnlyMs(HWND window, int ticks) {
    constexpr UINT_PTR kId = 0x7A11;
    const auto start = Clock::now();
    SetTimer(window, kId, ui::kSlidePeriodMs, nullptr);
    int seen = 0;
    MSG message;
    while (seen < ticks) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_TIMER && message.wParam == kId) {
            ++seen;
            continue;
        }
        DispatchMessageW(&message);
    }
    KillTimer(window, kId);
    return Ms(start, Clock::now());
}

struct Round {
    double clickMs = 0;  // the click's own frame, until the first tick
    std::vector<double> frames;
    double lengthMs = 0;  // the click to the last step on the screen
    double slideMs = 0;   // the same from the click's frame done (the timer running): the steps alone
};

// A hero click (the program's handler) and the slide-in it starts; every
// tick's work is timed from the tick's arrival to the next tick or the end.
Round Slide(ui::Window& w, int hero) {
    Round round;
    const auto start = Clock::now();
    ShowHeroSkins(w, hero);
    const Text timer = ui::SlideInTimer();
    auto frameStart = start;
    bool inFrame = false, clickDone = false;
    MSG message;
    while (w.pack.TimerPeriod(timer) > 0 || inFrame) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Idle: the frame's work is done.
            const auto now = Clock::now();
            if (!clickDone) {
                round.clickMs = Ms(start, now);
                clickDone = true;
            } else if (inFrame) {
                round.frames.push_back(Ms(frameStart, now));
                inFrame = false;
            }
            if (w.pack.TimerPeriod(timer) == 0) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (message.message == WM_TIMER) {
            const auto now = Clock::now();
            if (!clickDone) {
                round.clickMs = Ms(start, now);
                clickDone = true;
            } else if (inFrame) {
                round.frames.push_back(Ms(frameStart, now));  // no idle moment between two ticks
            }
            frameStart = now;
            inFrame = true;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Drain();
    round.lengthMs = Ms(start, Clock::now());
    round.slideMs = round.lengthMs - round.clickMs;
    return round;
}

int Run(const std::vector<Text>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_slide GAMEDIR CATALOGUE [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 5;
    BePerMonitorAware();
    Program process{LoadSettings()};
    ui::Window& w = process.window();
    BuildMainWindowLayout(w);
    process.gameDirectory.Set(args[0]);
    {
        pack::HeadlessHost host(w.pack);
        if (!w.heroes.Open(args[1], process.settings().cataloguePassword)) {
            std::fprintf(stderr, "bench_slide: the catalogue did not open\n");
            return 1;
        }
        BuildFullHeroList(w);
        host.ChoosePage(ui::TabName(), 2);
        ShowHeroSkins(w, 1);
        PreviewSkin(w, 2);
        w.pack.SetTimerPeriod(ui::SlideInTimer(), 0);
    }

    pack::win32::HostWindow hostWindow(w.pack);
    if (!hostWindow.Create(GetModuleHandleW(nullptr), nullptr)) {
        std::fprintf(stderr, "bench_slide: no window\n");
        return 1;
    }
    HWND handle = hostWindow.handle();
    Drain();
    RECT shown;
    GetWindowRect(handle, &shown);
    RECT client;
    GetClientRect(handle, &client);
    std::printf("window %ldx%ld, content scale %.3f\n", shown.right - shown.left, shown.bottom - shown.top,
                static_cast<double>(client.right) / w.pack.Root().width);

    constexpr int kSteps = (ui::kPanelStart - ui::kPanelIn + ui::kSlideStep - 1) / ui::kSlideStep;
    std::vector<double> frames, clicks, lengths, slides, timerOnly;
    for (int r = 0; r < rounds; ++r) {
        timerOnly.push_back(TimerOnlyMs(handle, kSteps));
        w.pack.SetLeft(ui::SkinPanelName(), ui::kPanelStart);
        Drain();
        const Round round = Slide(w, 1 + r % 4);
        frames.insert(frames.end(), round.frames.begin(), round.frames.end());
        clicks.push_back(round.clickMs);
        lengths.push_back(round.lengthMs);
        slides.push_back(round.slideMs);
        if (r == 0)
            std::printf("slide-in: %zu steps from %d to %d\n", round.frames.size(), ui::kPanelStart,
                        w.pack.Left(ui::SkinPanelName()));
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-40s %9s %9s %9s\n", "Benchmark", "median", "p95", "slowest");
    std::printf("%-40s %6.2f ms %6.2f ms %6.2f ms\n", "Slide/frame (tick, paint, copy)", Median(frames),
                sorted[sorted.size() * 95 / 100], sorted.back());
    std::printf("%-40s %6.2f ms %9s %6.2f ms\n", "Slide/hero click (panel drawn again)", Median(clicks), "",
                *std::max_element(clicks.begin(), clicks.end()));
    const double slide = Median(slides), timer = Median(timerOnly);
    std::printf(
        "Slide/slide-in length: %.0f ms (%.0f ms from the click); %d ticks of the %d ms timer alone: %.0f ms "
        "(asked: %d ms); ratio %.2f\n",
        slide, Median(lengths), kSteps, ui::kSlidePeriodMs, timer, kSteps * ui::kSlidePeriodMs, slide / timer);
    std::printf(
        "Slide/frames over the timer's period: %d of %zu; each frame (ms):",
        static_cast<int>(std::count_if(frames.begin(), frames.end(), [](double f) { return f >= ui::kSlidePeriodMs; })),
        frames.size());
    for (std::size_t i = 0; i < frames.size() && i < static_cast<std::size_t>(kSteps); ++i)
        std::printf(" %.0f", frames[i]);
    std::printf(" ...\n");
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
