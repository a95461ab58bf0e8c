// Keeping the system's objects of the window in step with the model: the
// edit boxes (real EDIT controls), the timers, the focus, the web views and,
// in testing mode, the dump of the model.
#include "pack/win32/HostWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pack/Geometry.h"
#include "base/Url.h"
#include "platform/Browser.h"
#include "platform/CodePage.h"
#include "platform/UniqueHandle.h"

namespace pack::win32 {

namespace {

// Depth first, a component before its children, so a snapshot map keyed by name keeps the
// component visited last when two share a name.
void ForEach(const Component& c, const std::function<void(const Component&)>& visit) {
    visit(c);
    for (const Component* child : c.children) ForEach(*child, visit);
}

// Where `c` is shown, in window coordinates; false when it is not.
bool ShownRect(const Component& c, RECT& rect) {
    // The model's left, top, width and height become edges: left 10 with width 200 gives right
    // 210. The rectangle is filled in even when the result is false.
    pack::Rect shown;
    const bool visible = pack::ShownRect(c, shown);
    rect = {shown.left, shown.top, shown.left + shown.width, shown.top + shown.height};
    return visible;
}

}  // namespace

// One real EDIT control per edit box, subclassed so that its keys and focus
// reach the model.
void HostWindow::MakeEdits(HINSTANCE instance, HWND window) {
    // Names and texts are copied out first and the controls made after Read has returned, because
    // CreateWindowExW runs window procedures before it comes back.
    std::vector<std::pair<Text, Text>> editBoxes;
    pack_.Read([&](const Component& root) {
        ForEach(root, [&](const Component& c) {
            if (c.kind == Kind::Edit) editBoxes.emplace_back(c.name, c.text);
        });
    });
    for (const auto& [name, text] : editBoxes) {
        // Made without WS_VISIBLE and at a placeholder size; SyncEdits gives it its real place and
        // font and shows it.
        HWND edit = CreateWindowExW(0, L"EDIT", platform::Cp936ToWide(text).c_str(), WS_CHILD | ES_AUTOHSCROLL, 0, 0,
                                    10, 10, window, nullptr, instance, nullptr);
        if (!edit) continue;
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindow::EditProcedure)));
        // Controls of the EDIT class start with the same class procedure, so the first one
        // replaced serves for all of them.
        if (!editProcedure_) editProcedure_ = previous;
        edits_[name].window = edit;
        editNames_[edit] = name;
    }
}

// Passes on only what differs from timerPeriods_: calling SetTimer again for a running timer would
// restart its interval, so an unchanged one must be left alone.
void HostWindow::SyncTimers() {
    HWND window = window_.load();
    if (!window) return;
    std::vector<std::pair<Text, int>> timers;
    pack_.ForEachTimer([&](const Text& name, int period) { timers.emplace_back(name, period); });
    for (const auto& [name, period] : timers) {
        // A new name starts at 0 here, so a timer first seen with period 0 counts as known and
        // takes no id.
        auto& known = timerPeriods_[name];
        if (known == period) continue;
        known = period;
        UINT_PTR& id = timerIds_[name];
        if (!id) {
            // The lookup above has already inserted the entry, so the size counts it: the first id
            // is 1, the next 2, and 0 stays free to mean "no id yet".
            id = timerIds_.size();
            timerNames_[id] = name;
        }
        // A period under USER_TIMER_MINIMUM is raised to it, so 1 becomes 10 ms; zero or less
        // stops the timer.
        if (period > 0)
            SetTimer(window, id, static_cast<UINT>(std::max<int>(period, USER_TIMER_MINIMUM)), nullptr);
        else
            KillTimer(window, id);
    }
}

platform::win32::UniqueFont HostWindow::EditFont(const Component& c, int& lineHeight) {
    // The layout size is turned into whole device pixels: 14 at scale 1.25 is 17.5 and rounds to
    // 18.
    return Painter::ControlFont(c.fontName, static_cast<int>(std::lround(c.fontSize * scale_)), c.bold, lineHeight);
}

void HostWindow::SyncWebViews() {
    HWND window = window_.load();
    if (!window) return;
    struct Wanted {
        RECT rect;
        bool visible;
        Text address;
    };
    std::map<Text, Wanted> wanted;
    pack_.Read([&](const Component& root) {
        ForEach(root, [&](const Component& c) {
            if (c.kind != Kind::WebView) return;
            Wanted w;
            w.visible = ShownRect(c, w.rect);
            // Only web addresses: the address comes from a setting and a
            // remote document.
            w.address = BrowserAddress(c.text);
            wanted[c.name] = w;
        });
    });
    for (auto& [name, w] : wanted) {
        WebView& view = webViews_[name];
        // A view without a browser waits until it is visible and has an address, and a failed
        // creation is remembered so that it is not tried on every sync. One that has a browser
        // goes on even when hidden, since Place must learn of that.
        if (!view.browser && (view.unavailable || w.address.empty() || !w.visible)) continue;
        const RECT shown = {static_cast<int>(w.rect.left * scale_), static_cast<int>(w.rect.top * scale_),
                            static_cast<int>(w.rect.right * scale_), static_cast<int>(w.rect.bottom * scale_)};
        if (!view.browser) {
            view.browser = WebBrowser::Create(window, shown);
            view.unavailable = !view.browser;
            if (!view.browser) continue;
        }
        view.browser->Place(shown, w.visible);
        // An empty address leaves the loaded page as it is but is still remembered below, so going
        // from A to empty and back to A navigates again.
        if (w.address != view.address && !w.address.empty()) view.browser->Navigate(platform::Cp936ToWide(w.address));
        view.address = w.address;
    }
}

// Takes a snapshot of the model inside Read, then talks to the controls outside it. With `texts`
// false the text and the selection count stay untouched, so a selection asked for waits for the
// next call with true.
void HostWindow::SyncEdits(bool texts) {
    struct Wanted {
        RECT rect;
        bool visible;
        Text text;
        std::uint32_t colour, back;
        int fontSize;
        int selections;
    };
    std::map<Text, Wanted> wanted;
    pack_.Read([&](const Component& root) {
        ForEach(root, [&](const Component& c) {
            // Boxes without a control are passed over; otherwise edits_[c.name] below would add an
            // entry with a null window.
            if (c.kind != Kind::Edit || !edits_.count(c.name)) return;
            Wanted w;
            w.visible = ShownRect(c, w.rect);
            w.text = c.text;
            w.colour = c.textColour;
            // The same default background as the Painter gives the box, so the control does not
            // stand out from its frame.
            w.back = c.backColour == kNoColour ? 0x181008 : c.backColour;
            w.fontSize = c.fontSize;
            w.selections = c.textSelections;
            Edit& edit = edits_[c.name];
            // Made while the slot is empty and then kept, together with the line height measured
            // for it.
            if (!edit.font) edit.font = EditFont(c, edit.lineHeight);
            wanted[c.name] = w;
        });
    });
    for (auto& [name, w] : wanted) {
        Edit& edit = edits_[name];
        // A new background drops the old brush, and the repaint makes the control ask its parent
        // for colours again. A missing brush asks for that repaint too.
        if (edit.colour != w.colour || edit.back != w.back || !edit.brush) {
            edit.colour = w.colour;
            if (edit.back != w.back) edit.brush.Reset();
            edit.back = w.back;
            InvalidateRect(edit.window, nullptr, TRUE);
        }
        // The control does not take ownership of the font, so the handle in `edit` has to outlive
        // its use there.
        SendMessageW(edit.window, WM_SETFONT, reinterpret_cast<WPARAM>(edit.font.Get()), FALSE);
        // The single-line control, one line of its font high, is centred
        // vertically inside the box's frame: so is its text.
        const int lineHeight =
            edit.lineHeight > 0 ? edit.lineHeight : static_cast<int>(std::lround((w.fontSize + 6) * scale_));
        const int boxTop = static_cast<int>(w.rect.top * scale_),
                  boxHeight = static_cast<int>((w.rect.bottom - w.rect.top) * scale_);
        // At scale 1, a box at top 100, 30 high, with a line height of 18 puts the control at 106
        // to 124. A line taller than the box starts at the box's top and is cut to its height.
        RECT shown = {static_cast<int>((w.rect.left + 6) * scale_), boxTop + std::max(0, (boxHeight - lineHeight) / 2),
                      static_cast<int>((w.rect.right - 6) * scale_), 0};
        shown.bottom = shown.top + std::min(lineHeight, boxHeight);
        if (!EqualRect(&shown, &edit.shown))
            MoveWindow(edit.window, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, TRUE);
        edit.shown = shown;
        // SW_SHOWNA shows the control without activating it. SyncFocus relies on the `visible`
        // flag stored next, so it needs this to have run first.
        if (w.visible != edit.visible) ShowWindow(edit.window, w.visible ? SW_SHOWNA : SW_HIDE);
        edit.visible = w.visible;
        if (texts) {
            const std::wstring wide = platform::Cp936ToWide(w.text);
            std::wstring current(static_cast<std::size_t>(GetWindowTextLengthW(edit.window)) + 1, L'\0');
            current.resize(static_cast<std::size_t>(
                GetWindowTextW(edit.window, current.data(), static_cast<int>(current.size()))));
            // Written only when different, because setting the text puts the caret back to the
            // start while the user may be typing.
            if (current != wide) SetWindowTextW(edit.window, wide.c_str());
            // After the text: a selection asked for covers the text now shown.
            if (w.selections != edit.selections) SendMessageW(edit.window, EM_SETSEL, 0, -1);
            edit.selections = w.selections;
        }
    }
}

// The name is copied under the lock and the lock released before SetFocus, which sends focus
// messages to window procedures before returning. An unknown or hidden box gives the focus to the
// window itself.
void HostWindow::SyncFocus() {
    Text name;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        name = focusRequest_;
    }
    auto edit = edits_.find(name);
    if (edit != edits_.end() && edit->second.visible)
        ::SetFocus(edit->second.window);
    else if (HWND window = window_.load())
        ::SetFocus(window);
}

void HostWindow::WriteDump() {
    if (dumpPath_.empty()) return;
    std::string dump = pack_.Dump();
    // The window's place and scale are part of the dump, so moving the window counts as a change
    // as well.
    if (HWND window = window_.load()) {
        RECT r;
        GetWindowRect(window, &r);
        char scale[32];
        std::snprintf(scale, sizeof scale, "%.4g", scale_);
        dump += "(screen) left=" + std::to_string(r.left) + " top=" + std::to_string(r.top) +
                " width=" + std::to_string(r.right - r.left) + " height=" + std::to_string(r.bottom - r.top) +
                " scale=" + scale + "\n";
    }
    if (dump == lastDump_) return;
    lastDump_ = dump;
    // Replaced whole, so a reader never sees half a dump.
    const std::wstring path = platform::Cp936ToWide(dumpPath_);
    // Beside the dump and so on the same volume, which MoveFileExW needs here because it is not
    // allowed to copy.
    const std::wstring temporary = path + L".tmp";
    platform::UniqueFile file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.Get(), dump.data(), static_cast<DWORD>(dump.size()), &written, nullptr);
    file.Reset();  // closed before it replaces the dump
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace pack::win32
