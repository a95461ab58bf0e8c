// The diagnostics window: a plain Win32 window with two system controls, a
// read-only multi-line EDIT and a BUTTON, owned by the main window so that it
// stays above it and goes with it.
#include <windows.h>

#include <cmath>

#include "base/Log.h"
#include "pack/win32/HostWindow.h"
#include "pack/win32/Painter.h"
#include "platform/CodePage.h"
#include "platform/win32/Handle.h"
#include "ui/DiagnosticsWindow.h"

namespace ui {

namespace {

constexpr wchar_t kClass[] = L"SkinHelperDiagnostics";
constexpr int kCopyButton = 2;
// Layout pixels, scaled like the main window.
constexpr int kWidth = 560, kHeight = 460, kMargin = 10, kButtonWidth = 88, kButtonHeight = 28, kFontPixels = 13;

}  // namespace

// One State serves every window that a DiagnosticsWindow opens in turn. Create fills the handles
// and the font, WM_NCDESTROY empties them again, and a null `window` is what the public methods
// take to mean closed.
struct DiagnosticsWindow::State {
    HWND window = nullptr;
    HWND edit = nullptr;
    HWND button = nullptr;
    platform::win32::UniqueFont font;
    double scale = 1.0;
    Text text;
};

namespace {

using State = DiagnosticsWindow::State;

// Null when the main window has no host or one of another kind; callers must then do without an
// owner and a scale.
pack::win32::HostWindow* HostOf(pack::Pack& main) {
    return dynamic_cast<pack::win32::HostWindow*>(main.host());
}

// Rounds to the nearest pixel: at scale 1.25 the margin of 10 becomes 12.5 and so 13.
int Scaled(const State& w, int pixels) {
    return static_cast<int>(std::lround(pixels * w.scale));
}

// The whole report as CF_UNICODETEXT: every program pastes it whatever its
// code page.
bool CopyToClipboard(HWND owner, const Text& text) {
    std::wstring wide = platform::Cp936ToWide(text);
    // The size counts the terminating null, which marks the end of CF_UNICODETEXT, and
    // SetClipboardData needs a movable block.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (!memory) return false;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return false;
    }
    CopyMemory(bytes, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The block is filled before the clipboard is opened, so other programs are kept out only
    // briefly. Until it is handed over the memory is still ours, so a return here must free it.
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    // Drops every format of the old contents, which would otherwise stay beside the new text, and
    // makes `owner` the clipboard's owner.
    EmptyClipboard();
    // The clipboard owns the memory once it is set.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!set) GlobalFree(memory);
    CloseClipboard();
    return set;
}

// The button keeps to the lower right corner and the edit takes the rest. At scale 1, a client
// area of 560 by 460 gives an edit of 540 by 402 at (10, 10) and a button at (462, 422), 10 pixels
// below the edit.
void PlaceControls(const State& w, int width, int height) {
    const int margin = Scaled(w, kMargin), buttonWidth = Scaled(w, kButtonWidth),
              buttonHeight = Scaled(w, kButtonHeight);
    MoveWindow(w.edit, margin, margin, width - 2 * margin, height - 3 * margin - buttonHeight, TRUE);
    MoveWindow(w.button, width - margin - buttonWidth, height - margin - buttonHeight, buttonWidth, buttonHeight, TRUE);
}

void ShowText(const State& w) {
    if (w.edit) SetWindowTextW(w.edit, platform::Cp936ToWide(w.text).c_str());
}

// The window's state is found through its user data, set from the creation's
// parameter.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // There is no state before WM_NCCREATE (WM_GETMINMAXINFO comes earlier), nor once WM_NCDESTROY
    // or the destructor has cleared it; such messages get the default handling.
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    State& w = *state;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kCopyButton && HIWORD(wParam) == BN_CLICKED) {
                // Copies the stored text rather than the edit's, so the selection plays no part.
                const bool copied = CopyToClipboard(window, w.text);
                Log("ui", copied ? "diagnostics copied to the clipboard" : "diagnostics not copied: clipboard refused");
            }
            return 0;
        case WM_SIZE:
            PlaceControls(w, LOWORD(lParam), HIWORD(lParam));
            return 0;
        // Reached through the close box, Close or the owner's end alike. Afterwards the state is
        // ready for Open to make a new window.
        case WM_NCDESTROY:
            // The controls are gone by now, so their font may go.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            w.window = w.edit = w.button = nullptr;
            w.font = platform::win32::UniqueFont();
            w.text.clear();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Leaves the window hidden, since its style lacks WS_VISIBLE, so that Open can fill in the text
// before showing it.
bool Create(State& w, pack::Pack& main) {
    pack::win32::HostWindow* host = HostOf(main);
    const HWND owner = host ? host->handle() : nullptr;
    w.scale = host ? host->scale() : 1.0;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A system colour given as a class brush must be its index plus one, so that index 0 differs
    // from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered

    // The outer size for the client size wanted, centred on the owner.
    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    RECT frame = {0, 0, Scaled(w, kWidth), Scaled(w, kHeight)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Without an owner the window is centred on the primary screen instead.
    RECT around = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &around);
    // For an owner from 100 to 1100 and a window 600 wide, x is 100 + (1000 - 600) / 2 = 300.
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    w.window = CreateWindowExW(0, kClass, platform::Cp936ToWide(Gbk("诊断信息")).c_str(), kStyle, x, y, width, height,
                               owner, nullptr, instance, &w);
    if (!w.window) return false;
    w.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
                             0, w.window, nullptr, instance, nullptr);
    // For a child window the menu argument carries the control's id, which WM_COMMAND brings back
    // in its low word.
    w.button = CreateWindowExW(0, L"BUTTON", platform::Cp936ToWide(Gbk("复制")).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, w.window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCopyButton)), instance, nullptr);
    // Controls draw Chinese only in a font that has it.
    int lineHeight = 0;
    // WM_SETFONT does not pass on ownership, so the state must keep the font for as long as the
    // controls may draw with it.
    w.font = pack::win32::Painter::ControlFont(Text(), Scaled(w, kFontPixels), false, lineHeight);
    for (HWND control : {w.edit, w.button})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(w.font.Get()), FALSE);
    // The controls were made with no size, and a WM_SIZE sent during creation came before they
    // existed, so they are placed here once.
    RECT client = {};
    GetClientRect(w.window, &client);
    PlaceControls(w, client.right, client.bottom);
    return true;
}

}  // namespace

DiagnosticsWindow::DiagnosticsWindow(pack::Pack& main) : main_(main), state_(std::make_unique<State>()) {}

DiagnosticsWindow::~DiagnosticsWindow() {
    // Normally gone with its owner; otherwise it must not reach this state.
    if (const HWND window = state_->window) {
        // With the pointer cleared, the messages DestroyWindow sends take the default path, and
        // the font is freed later, with the state.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

void DiagnosticsWindow::Open(const Text& text) {
    State& w = *state_;
    // A window already open is used again: it gets the new text and comes to the front.
    if (!w.window && !Create(w, main_)) {
        Log("ui", "the diagnostics window could not be made: error " + std::to_string(GetLastError()));
        return;
    }
    w.text = text;
    ShowText(w);
    ShowWindow(w.window, SW_SHOWNORMAL);
    SetForegroundWindow(w.window);
    SetFocus(w.button);
}

bool DiagnosticsWindow::IsOpen() const {
    return state_->window != nullptr;
}

// DestroyWindow sends WM_NCDESTROY before it returns, so IsOpen is false straight afterwards.
void DiagnosticsWindow::Close() {
    if (const HWND window = state_->window) DestroyWindow(window);
}

// Text given while the window is closed is dropped; the next Open brings its own.
void DiagnosticsWindow::SetText(const Text& text) {
    State& w = *state_;
    if (!w.window) return;
    w.text = text;
    ShowText(w);
}

// Empty while closed, because WM_NCDESTROY clears the text.
Text DiagnosticsWindow::Shown() const {
    return state_->text;
}

// A scale of 1.25 gives 125; 0 means that there is no Win32 host to ask.
int DiagnosticsWindow::MainWindowScalePercent() const {
    const pack::win32::HostWindow* host = HostOf(main_);
    return host ? static_cast<int>(std::lround(host->scale() * 100)) : 0;
}

}  // namespace ui
