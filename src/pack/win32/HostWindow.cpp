#include "pack/win32/HostWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pack/Placement.h"
#include "platform/CodePage.h"
#include "platform/UniqueHandle.h"

using namespace Gdiplus;

namespace pack::win32 {

namespace {

constexpr wchar_t kClassName[] = L"SkinHelperHostWindow";
enum : UINT {
    kInvalidateMessage = WM_APP + 1,
    kTimersMessage,
    kEditsMessage,
    kFocusMessage,
    kTasksMessage,
    kCloseMessage,
};

// The error is read by the caller on the line after the failing call: the
// calls before it (LoadIconW of a program without an icon) leave their own
// errors behind, and a call that fails without setting one must show 0.
bool ReportFailure(const char* call, DWORD error) {
    std::fprintf(stderr, "skinhelper: %s failed, error %lu\n", call, static_cast<unsigned long>(error));
    return false;
}

// GetDpiForWindow exists from Windows 10 1607; looked up so that older
// systems and Wine builds without it still start (at 96 DPI).
UINT WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(window) : 96;
    return dpi ? dpi : 96;
}

}  // namespace

HostWindow::HostWindow(Pack& pack) : pack_(pack), pointer_(pack, [this] { Invalidate(); }) {}

HostWindow::~HostWindow() {
    pack_.Attach(nullptr);  // after this no worker reaches us
    webViews_.clear();      // the controls go before their window
    if (HWND window = window_.load()) DestroyWindow(window);
}  // the edit boxes' fonts and brushes go after their controls

bool HostWindow::Create(HINSTANCE instance, const std::function<void()>& onCreated) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HostWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // The title bar's and taskbar's small icon from its own image, not shrunk from the large one.
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.lpszClassName = kClassName;
    SetLastError(0);
    if (!RegisterClassExW(&windowClass)) {
        const DWORD error = GetLastError();
        if (error != ERROR_CLASS_ALREADY_EXISTS) return ReportFailure("RegisterClassExW", error);
    }

    int x = 0, y = 0, width = 0, height = 0;
    Text title;
    pack_.Read([&](const Component& root) {
        x = root.left;
        y = root.top;
        width = root.width;
        height = root.height;
        title = root.text;
    });
    // WS_POPUP: no system caption or frame. WS_MINIMIZEBOX and WS_SYSMENU keep
    // minimising from the taskbar and Alt+F4 working.
    const DWORD style = WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU | WS_CLIPCHILDREN;
    const std::wstring wideTitle = platform::Cp936ToWide(title);
    SetLastError(0);
    HWND window = CreateWindowExW(WS_EX_APPWINDOW, kClassName, wideTitle.c_str(), style, x, y, width, height, nullptr,
                                  nullptr, instance, this);
    if (!window) return ReportFailure("CreateWindowExW", GetLastError());
    const RECT wanted = {x, y, x + width, y + height};
    Fit(WindowDpi(window), wanted);

    MakeEdits(instance, window);
    pack_.Attach(this);
    SyncEdits(false);
    SyncTimers();
    MakeTooltip(instance);

    if (onCreated) onCreated();
    if (!window_.load()) return false;  // the created handler ended the program
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return true;
}

void HostWindow::RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// ---- Host: any thread ----

void HostWindow::PostOnce(std::atomic<bool>& pending, UINT message) {
    HWND window = window_.load();
    if (window && !pending.exchange(true)) PostMessageW(window, message, 0, 0);
}

void HostWindow::Invalidate() {
    PostOnce(invalidatePending_, kInvalidateMessage);
}
void HostWindow::TimerChanged(const Text&, int) {
    PostOnce(timersPending_, kTimersMessage);
}
void HostWindow::EditTextChanged(const Text&) {
    PostOnce(editsPending_, kEditsMessage);
}

void HostWindow::FocusRequested(const Text& name) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        focusRequest_ = name;
    }
    PostOnce(focusPending_, kFocusMessage);
}

void HostWindow::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        tasks_.push_back(std::move(task));
    }
    HWND window = window_.load();
    if (window) PostMessageW(window, kTasksMessage, 0, 0);
}

// ---- Host: window thread ----

void HostWindow::Minimise() {
    if (HWND window = window_.load()) ShowWindow(window, SW_MINIMIZE);
}

void HostWindow::Close() {
    HWND window = window_.load();
    if (!window) return;
    // Off the screen at once, before the paints already asked for: the
    // program's shutdown follows and may take a while. An empty region, not
    // only hiding: hiding may wait for a window manager (X11 under Wine
    // waits up to 2 s for one that is not there), a region never does.
    SetWindowRgn(window, CreateRectRgn(0, 0, 0, 0), TRUE);
    ShowWindow(window, SW_HIDE);
    // Destroyed from the message loop, not from inside the click being handled.
    PostMessageW(window, kCloseMessage, 0, 0);
}

void HostWindow::BeginDrag() {
    HWND window = window_.load();
    if (!window) return;
    ReleaseCapture();
    pointer_.ForgetPress();
    // The system's move loop follows the pointer until the button is released.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

int HostWindow::PopUpMenu(const std::vector<MenuItem>& items, int, int) {
    HWND window = window_.load();
    if (!window || items.empty()) return 0;
    const platform::win32::UniqueMenu menu(CreatePopupMenu());
    for (const MenuItem& item : items)
        AppendMenuW(menu.Get(), MF_STRING, static_cast<UINT_PTR>(item.number),
                    platform::Cp936ToWide(item.text).c_str());
    // Under the component that was clicked, its left edges on the
    // component's: the menu belongs to its button wherever on it the pointer
    // is. The system keeps the menu on the screen and off the button.
    POINT at;
    GetCursorPos(&at);
    POINT client = at;
    ScreenToClient(window, &client);
    RECT button = {at.x, at.y, at.x, at.y};
    pack_.Read([&](const Component& root) {
        const Hit hit = HitTest(root, {static_cast<int>(client.x / scale_), static_cast<int>(client.y / scale_)});
        pack::Rect shown;
        if (!hit.component || !pack::ShownRect(*hit.component, shown)) return;
        button = {static_cast<int>(std::lround(shown.left * scale_)), static_cast<int>(std::lround(shown.top * scale_)),
                  static_cast<int>(std::lround((shown.left + shown.width) * scale_)),
                  static_cast<int>(std::lround((shown.top + shown.height) * scale_))};
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&button), 2);
    });
    TPMPARAMS keepClear = {sizeof keepClear, button};
    SetForegroundWindow(window);
    const int chosen = static_cast<int>(
        TrackPopupMenuEx(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL,
                         button.left, button.bottom, window, &keepClear));
    return chosen;
}

// ---- Messages ----

LRESULT CALLBACK HostWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HostWindow::EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(GetParent(edit), GWLP_USERDATA));
    if (!self) return DefWindowProcW(edit, message, wParam, lParam);
    const WNDPROC original = self->editProcedure_;
    auto found = self->editNames_.find(edit);
    if (found != self->editNames_.end()) {
        const Text name = found->second;
        switch (message) {
            case WM_KEYDOWN:
                self->pack_.RaiseKey(name, static_cast<int>(wParam));
                break;
            case WM_SETFOCUS:
                self->pack_.RaiseFocus(name, kFocusGained);
                break;
            case WM_KILLFOCUS:
                self->pack_.RaiseFocus(name, kFocusLost);
                break;
            default:
                break;
        }
    }
    return CallWindowProcW(original, edit, message, wParam, lParam);
}

LRESULT HostWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = window_.load();
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            OnMouseMove(Unscaled(lParam));
            return 0;
        case WM_MOUSELEAVE:
            tracking_ = false;
            pointer_.Leave();
            return 0;
        case WM_NOTIFY:
            if (OnNotify(reinterpret_cast<NMHDR*>(lParam))) return 0;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnLeftDown(Unscaled(lParam));
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            pointer_.Up(Unscaled(lParam));
            return 0;
        case WM_MOUSEWHEEL:
            OnWheel(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) != HTCLIENT) break;
            // IDC_HAND over what takes a click, IDC_ARROW elsewhere.
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(ClickableUnderPointer() ? 32649 : 32512)));
            return TRUE;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) OnEditChanged(reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLOREDIT:
            if (HBRUSH brush = EditColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(brush);
            break;
        case WM_DPICHANGED:
            // The system's rectangle says where the window went; it is then
            // fitted to that monitor's work area.
            Fit(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case kInvalidateMessage:
        case kTimersMessage:
        case kEditsMessage:
        case kFocusMessage:
        case kTasksMessage:
            OnPosted(message);
            return 0;
        case kCloseMessage:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            for (const auto& [id, name] : timerNames_) KillTimer(window, id);
            timerPeriods_.clear();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // Workers may still call: they find no window and post nothing.
            window_ = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            return DefWindowProcW(window, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// What the messages this window posts itself ask for (see PostOnce).
void HostWindow::OnPosted(UINT message) {
    switch (message) {
        case kInvalidateMessage:
            invalidatePending_ = false;
            ShowModel();
            break;
        case kTimersMessage:
            timersPending_ = false;
            SyncTimers();
            break;
        case kEditsMessage:
            editsPending_ = false;
            SyncEdits(true);
            break;
        case kFocusMessage:
            focusPending_ = false;
            SyncFocus();
            break;
        case kTasksMessage:
            RunPostedTasks();
            break;
        default:
            break;
    }
}

// The tooltip control asks for the text of the element under the pointer.
bool HostWindow::OnNotify(NMHDR* header) {
    if (!tooltip_ || header->hwndFrom != tooltip_ || header->code != TTN_GETDISPINFOW) return false;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window_.load(), &p);
    tooltipText_ = platform::Cp936ToWide(TooltipAt({static_cast<int>(p.x / scale_), static_cast<int>(p.y / scale_)}));
    reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = tooltipText_.data();
    return true;
}

bool HostWindow::ClickableUnderPointer() {
    bool clickable = false;
    pack_.Read([&](const Component& root) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window_.load(), &p);
        const Hit hit = HitTest(root, {static_cast<int>(p.x / scale_), static_cast<int>(p.y / scale_)});
        const Component* c = hit.component;
        clickable = c && !c->disabled &&
                    (c->events.click || c->events.leftUp || hit.header || (hit.item && c->events.itemClick) ||
                     (c->events.leftDown && c->kind != Kind::PictureBox) || hit.scrollBar);
    });
    return clickable;
}

void HostWindow::OnTimer(UINT_PTR id) {
    auto found = timerNames_.find(id);
    if (found != timerNames_.end()) pack_.RaiseTick(found->second);
    // A step on the screen before any input is handled: a click during a
    // slide goes to what is drawn under the pointer.
    if (invalidatePending_.exchange(false)) ShowModel();
}

// The user changed an edit box's text: the model takes it.
void HostWindow::OnEditChanged(HWND edit) {
    auto found = editNames_.find(edit);
    if (found == editNames_.end()) return;
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    pack_.TakeEditText(found->second, platform::WideToCp936(text));
}

// An edit box's colours; its brush, or null when the control is not ours.
HBRUSH HostWindow::EditColours(HWND control, HDC dc) {
    auto found = editNames_.find(control);
    if (found == editNames_.end()) return nullptr;
    Edit& edit = edits_[found->second];
    SetTextColor(dc, edit.colour);
    SetBkColor(dc, edit.back);
    if (!edit.brush) edit.brush.Reset(CreateSolidBrush(edit.back));
    return edit.brush.Get();
}

// ---- Painting ----

void HostWindow::ShowModel() {
    SyncEdits(false);
    SyncWebViews();
    RECT changed;
    Render(changed);
    HWND window = window_.load();
    if (window && !IsRectEmpty(&changed)) {
        HDC dc = GetDC(window);
        Show(dc, changed);
        ReleaseDC(window, dc);
    }
    WriteDump();
}

void HostWindow::Render(RECT& changed) {
    SetRectEmpty(&changed);
    RECT client;
    if (!GetClientRect(window_.load(), &client) || client.right <= 0 || client.bottom <= 0) return;
    pack_.Read([&](const Component& root) {
        painter_.Compose(frame_, client.right, client.bottom, scale_, root, pointer_.state(), changed);
    });
}

void HostWindow::Show(HDC dc, const RECT& part) {
    RECT r;
    const RECT all = {0, 0, frame_.width(), frame_.height()};
    if (IntersectRect(&r, &part, &all))
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, frame_.dc(), r.left, r.top, SRCCOPY);
}

void HostWindow::Paint() {
    HWND window = window_.load();
    RECT changed;
    Render(changed);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    Show(dc, ps.rcPaint);
    EndPaint(window, &ps);
    // What changed outside the part the system asked for.
    RECT inside;
    if (!IsRectEmpty(&changed) && !(IntersectRect(&inside, &changed, &ps.rcPaint) && EqualRect(&inside, &changed))) {
        HDC windowDc = GetDC(window);
        Show(windowDc, changed);
        ReleaseDC(window, windowDc);
    }
}

void HostWindow::Fit(UINT dpi, const RECT& around) {
    HWND window = window_.load();
    if (!window) return;
    int width = 0, height = 0;
    pack_.Read([&](const Component& root) {
        width = root.width;
        height = root.height;
    });
    pack::Rect work;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST), &monitor))
        work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
                monitor.rcWork.bottom - monitor.rcWork.top};
    const Placement placement = PlaceWindow(work, static_cast<int>(dpi), width, height,
                                            {static_cast<int>(around.left), static_cast<int>(around.top)});
    scale_ = placement.scale;
    const pack::Rect& r = placement.window;
    SetWindowPos(window, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    for (auto& [name, edit] : edits_) edit.font.Reset();
    SyncEdits(false);
    SyncWebViews();
    InvalidateRect(window, nullptr, FALSE);
}

// ---- Input ----

Point HostWindow::Unscaled(LPARAM lParam) const {
    return {static_cast<int>(GET_X_LPARAM(lParam) / scale_), static_cast<int>(GET_Y_LPARAM(lParam) / scale_)};
}

void HostWindow::OnMouseMove(Point p) {
    if (!pointer_.Dragging() && !tracking_) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window_.load(), 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
    }
    // Another element's tip (or none): the shown one goes, the next shows
    // after the usual pause.
    if (tooltip_ && platform::Cp936ToWide(TooltipAt(p)) != tooltipText_) SendMessageW(tooltip_, TTM_POP, 0, 0);
    pointer_.Move(p);
}

void HostWindow::MakeTooltip(HINSTANCE instance) {
    HWND window = window_.load();
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, instance, nullptr);
    if (!tooltip_) return;
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 320);  // long texts wrap
}

Text HostWindow::TooltipAt(Point p) {
    Text tip;
    pack_.Read([&](const Component& root) {
        const Hit hit = HitTest(root, p);
        if (hit.component) tip = hit.component->tooltip;
    });
    return tip;
}

void HostWindow::OnLeftDown(Point p) {
    pointer_.Down(p, [this](const Text& name) {
        SetCapture(window_.load());
        // A click on an edit box's frame puts the caret in it.
        auto edit = edits_.find(name);
        if (edit != edits_.end() && edit->second.visible) ::SetFocus(edit->second.window);
    });
}

void HostWindow::OnWheel(int screenX, int screenY, int delta) {
    POINT p = {screenX, screenY};
    ScreenToClient(window_.load(), &p);
    Text name;
    int step = 0, top = 0, limit = 0;
    pack_.Read([&](const Component& root) {
        const Hit hit = HitTest(root, {static_cast<int>(p.x / scale_), static_cast<int>(p.y / scale_)});
        if (!hit.component || hit.component->kind != Kind::IconList) return;
        const ListGrid grid = GridOf(*hit.component);
        name = hit.component->name;
        step = grid.cellHeight;
        top = hit.component->scrollTop;
        limit = grid.scrollLimit;
    });
    if (name.empty()) return;
    pack_.ListScrollTo(name, std::clamp(top - delta * step / WHEEL_DELTA, 0, limit));
}

void HostWindow::RunPostedTasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace pack::win32
