/*
 * Registers a window class, creates the window and pumps messages until it is destroyed. The
 * object's pointer travels through the creation call into the window's user data, where the static
 * procedure finds it for each later message. Destroying the window posts the quit message that
 * ends the loop. Create and RunMessageLoop belong on the same thread, and the object must outlive
 * the window.
 */
#include <cstdio>
#include "ui/pack/win32/HostWindow.h"

#include "platform/CodePage.h"

namespace {

constexpr wchar_t kClassName[] = L"SkinHelperHostWindow";

// The system's error on stderr, which a developer sees when starting the
// program from a terminal; always false.
bool ReportFailure(const char* call) {
    // Read before anything else, since the print may overwrite the thread's last error.
    const DWORD error = GetLastError();
    std::fprintf(stderr, "skinhelper: %s failed, error %lu\n", call, static_cast<unsigned long>(error));
    return false;
}

}  // namespace

bool HostWindow::Create(HINSTANCE instance, const Text& title, int x, int y, int width, int height) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &HostWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    // A class left registered by an earlier Create is reused.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return ReportFailure("RegisterClassExW");

    // WS_POPUP: no system caption or frame. WS_MINIMIZEBOX and WS_SYSMENU keep
    // minimising from the taskbar and Alt+F4 working.
    const DWORD style = WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU | WS_CLIPCHILDREN;
    const std::wstring wideTitle = platform::Cp936ToWide(title);
    window_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, wideTitle.c_str(), style, x, y, width, height, nullptr,
                              nullptr, instance, this);
    if (!window_) return ReportFailure("CreateWindowExW");
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    return true;
}

int HostWindow::RunMessageLoop() {
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // GetMessageW returns -1 on an error, which a plain truth test would take for a message.
        if (got == -1) return 1;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK HostWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Stored already here because Handle uses window_ for messages that arrive before
        // CreateWindowExW returns.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent ahead of WM_NCCREATE find no object yet and get the default handling.
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HostWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        // The last message: the handle is kept in a local because the member is cleared before the
        // default call.
        HWND window = window_;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}
