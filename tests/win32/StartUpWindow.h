// The real main window started as the program starts it, its start-up check
// aimed at a maker's server of the caller's choice, timed from before the
// window is created: the first paint, the first click handled (a press on
// 广告位1, sent as soon as the window has painted) and the end of the
// start-up's catalogue step. Shared by the Wine test and the benchmark.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/HeroDatabase.h"
#include "pack/win32/HostWindow.h"
#include "remote/RemoteConfig.h"
#include "ui/AdSlots.h"
#include "ui/MainWindowLayout.h"

namespace startup {

struct Times {
    double paintMs = -1, clickMs = -1, completeMs = -1;  // -1: never came
    bool clickedWhileWaiting = false;                    // the catalogue step had not ended yet
    CatalogueOutcome outcome = CatalogueOutcome::Pending;
    // 广告位1 once the window is gone: its text and colour.
    Text firstSlot;
    std::uint32_t firstSlotColour = 0;
};

namespace detail {

using Clock = std::chrono::steady_clock;
inline Clock::time_point& Start() {
    static Clock::time_point start;
    return start;
}
inline double Elapsed() {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start()).count();
}
inline std::atomic<double>& FirstPaint() {
    static std::atomic<double> first{-1};
    return first;
}
// WM_PAINT sent by UpdateWindow never passes the message loop: a hook sees it.
inline LRESULT CALLBACK AfterSent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_PAINT && FirstPaint() < 0) FirstPaint() = Elapsed();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace detail

// Runs the window until the catalogue step has ended (or `limitMs` passed),
// then closes it and waits for the start-up thread.
inline Times Run(const ProgramPlace& place, const HttpTimeouts& timeouts, int limitMs) {
    using namespace detail;
    Times times;
    Settings settings;
    settings.connectTimeoutMs = timeouts.connectMs;
    settings.requestTimeoutMs = timeouts.requestMs;
    settings.requestDeadlineMs = timeouts.deadlineMs;
    Program process{settings};
    BuildMainWindowLayout(process.window());
    std::atomic<int> presses{0};
    Services services = process.services();
    services.openAddress = [&presses](const Text&) {
        ++presses;
        return true;
    };
    process.ReplaceStartUp(std::move(services));
    FirstPaint() = -1;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &AfterSent, nullptr, GetCurrentThreadId());

    Start() = Clock::now();
    {
        pack::win32::HostWindow window(process.window().pack);
        if (window.Create(GetModuleHandleW(nullptr), [&] { process.startUp()->Start(place); })) {
            HWND handle = window.handle();
            // Inside 广告位1: at 8, 8 in 外形框EX3 (8, 37) in 外形框EX1 (168, 0) on the tab (0, 112).
            const POINT at = {168 + 8 + 8 + 20, 112 + 37 + 8 + 10};
            bool clickSent = false;
            while (Elapsed() < limitMs) {
                MSG message;
                if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                    if (message.message == WM_PAINT && FirstPaint() < 0) FirstPaint() = Elapsed();
                } else {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                }
                if (!clickSent && FirstPaint() >= 0) {
                    clickSent = true;
                    PostMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                    PostMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
                }
                if (times.clickMs < 0 && presses > 0) {
                    times.clickMs = Elapsed();
                    times.clickedWhileWaiting = process.startUp()->refresh().Wait(0).outcome == CatalogueOutcome::Pending;
                }
                const CatalogueOutcome outcome = process.startUp()->refresh().Wait(0).outcome;
                if (times.clickMs >= 0 && outcome != CatalogueOutcome::Pending) {
                    times.completeMs = Elapsed();
                    times.outcome = outcome;
                    break;
                }
            }
            times.paintMs = FirstPaint();
            window.Close();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        }
    }
    if (hook) UnhookWindowsHookEx(hook);
    process.Shutdown();  // its start-up counts into this frame
    times.firstSlot = process.window().pack.GetText(ui::AdSlotName(1));
    times.firstSlotColour = process.window().pack.TextColour(ui::AdSlotName(1));
    return times;
}

}  // namespace startup
