// The window "诊断信息": small, owned by the main window, showing the
// diagnostics' report as read-only text, with a button "复制" that copies the
// whole report to the clipboard. Window thread only. Without Win32 (native
// tests) the window is only its state.
#pragma once

#include "base/Text.h"

namespace ui {

// Opens the window showing `text`, or brings the open one forward with it.
void OpenDiagnosticsWindow(const Text& text);
bool DiagnosticsWindowOpen();
void CloseDiagnosticsWindow();
// Replaces what the open window shows; nothing when it is closed.
void SetDiagnosticsText(const Text& text);
Text DiagnosticsText();
// The main window's scale in percent; 0 when it has no window.
int MainWindowScalePercent();

}  // namespace ui
