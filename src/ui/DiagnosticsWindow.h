// The window "诊断信息": small, owned by the main window, showing the
// diagnostics' report as read-only text, with a button "复制" that copies the
// whole report to the clipboard. Window thread only. Without Win32 (native
// tests) the window is only its state.
#pragma once

#include <memory>

#include "base/Text.h"
#include "pack/Pack.h"

namespace ui {

class DiagnosticsWindow {
public:
    // Owned by the window that shows `main`.
    explicit DiagnosticsWindow(pack::Pack& main);
    ~DiagnosticsWindow();
    DiagnosticsWindow(const DiagnosticsWindow&) = delete;
    DiagnosticsWindow& operator=(const DiagnosticsWindow&) = delete;

    // Opens the window showing `text`, or brings the open one forward with it.
    void Open(const Text& text);
    bool IsOpen() const;
    void Close();
    // Replaces what the open window shows; nothing when it is closed.
    void SetText(const Text& text);
    Text Shown() const;
    // The main window's scale in percent; 0 when it has no window.
    int MainWindowScalePercent() const;

    struct State;  // the platform's

private:
    [[maybe_unused]] pack::Pack& main_;  // the owner (Win32)
    std::unique_ptr<State> state_;
};

}  // namespace ui
