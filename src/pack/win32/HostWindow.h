// The one top-level window of the program: borderless, it shows a pack's tree
// with the Painter and turns real input into the pack's events. Edit boxes are
// real EDIT controls so that every input method works.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "pack/Pack.h"
#include "pack/Pointer.h"
#include "pack/win32/FrameBuffer.h"
#include "pack/win32/Painter.h"
#include "pack/win32/WebBrowser.h"
#include "platform/win32/Handle.h"

namespace pack::win32 {

class HostWindow : public Host {
public:
    explicit HostWindow(Pack& pack);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates the window hidden, runs `onCreated` (the window's created
    // handler), then shows it. False when the system refused the window.
    bool Create(HINSTANCE instance, const std::function<void()>& onCreated);
    // Runs the message loop until the window is destroyed.
    void RunMessageLoop();
    HWND handle() const { return window_; }
    // Device pixels per layout pixel: the monitor's DPI / 96, or less when
    // the window would not fit its work area.
    double scale() const { return scale_; }
    // Testing mode: the pack's state is written to `path` whenever it changes.
    void SetDumpPath(const Text& path) { dumpPath_ = path; }

    // Host
    void Invalidate() override;
    void TimerChanged(const Text& name, int period) override;
    void EditTextChanged(const Text& name) override;
    void FocusRequested(const Text& name) override;
    void Post(std::function<void()> task) override;
    void Minimise() override;
    void Close() override;
    void BeginDrag() override;
    int PopUpMenu(const std::vector<MenuItem>& items, int dx, int dy) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPosted(UINT message);
    // True when it was the tooltip's request for its text, now answered.
    bool OnNotify(NMHDR* header);
    bool ClickableUnderPointer();
    void OnTimer(UINT_PTR id);
    void OnEditChanged(HWND edit);
    HBRUSH EditColours(HWND control, HDC dc);
    void Paint();
    // Draws what changed in the model, copies it to the screen at once (not
    // at the next WM_PAINT, which input overtakes), and updates the edit
    // boxes, the web views and the dump.
    void ShowModel();
    // Brings the frame up to date; the part that changed.
    void Render(RECT& changed);
    void Show(HDC dc, const RECT& part);
    // Scales and places the window for `dpi` on the monitor nearest `around`.
    void Fit(UINT dpi, const RECT& around);
    // Client pixels to the pack's coordinates.
    Point Unscaled(LPARAM lParam) const;
    void OnMouseMove(Point p);
    // The tooltip of the element under the pointer: the system's tooltip
    // control covers the window and asks for its text as it shows.
    void MakeTooltip(HINSTANCE instance);
    Text TooltipAt(Point p);
    void OnLeftDown(Point p);
    void OnWheel(int screenX, int screenY, int delta);
    // In HostWindowSync.cpp: the system's objects kept in step with the model.
    void MakeEdits(HINSTANCE instance, HWND window);
    void SyncTimers();
    void SyncEdits(bool texts);
    void SyncWebViews();
    void SyncFocus();
    void RunPostedTasks();
    void WriteDump();
    // The edit box's font, and the height of its line in device pixels.
    platform::win32::UniqueFont EditFont(const Component& c, int& lineHeight);
    void PostOnce(std::atomic<bool>& pending, UINT message);

    Pack& pack_;
    Painter painter_;
    FrameBuffer frame_;
    std::atomic<HWND> window_{nullptr};
    double scale_ = 1.0;

    Pointer pointer_;
    bool tracking_ = false;
    HWND tooltip_ = nullptr;
    std::wstring tooltipText_;  // what the control shows now

    std::map<Text, UINT_PTR> timerIds_;
    std::map<UINT_PTR, Text> timerNames_;
    std::map<Text, int> timerPeriods_;

    struct Edit {
        HWND window = nullptr;
        RECT shown = {};
        bool visible = false;
        platform::win32::UniqueFont font;
        std::uint32_t colour = 0, back = 0;
        platform::win32::UniqueBrush brush;
        int selections = 0;  // the model's whole-text selections made so far
        int lineHeight = 0;  // of the font, device pixels
    };
    std::map<Text, Edit> edits_;
    std::map<HWND, Text> editNames_;

    // Web views: the system's browser control, made when a view first has
    // an address to show; without one the painter's empty panel stays.
    struct WebView {
        std::unique_ptr<WebBrowser> browser;
        Text address;
        bool unavailable = false;
    };
    std::map<Text, WebView> webViews_;
    WNDPROC editProcedure_ = nullptr;

    std::atomic<bool> invalidatePending_{false}, timersPending_{false}, editsPending_{false}, focusPending_{false};
    std::mutex queueMutex_;
    std::deque<std::function<void()>> tasks_;
    Text focusRequest_;
    Text dumpPath_;
    std::string lastDump_;
};

}  // namespace pack::win32
