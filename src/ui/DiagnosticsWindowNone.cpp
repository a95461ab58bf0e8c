// No window without Win32: the state a window would show.
#include "ui/DiagnosticsWindow.h"

namespace ui {

namespace {

bool windowOpen = false;
Text shown;

}  // namespace

void OpenDiagnosticsWindow(const Text& text) {
    windowOpen = true;
    shown = text;
}

bool DiagnosticsWindowOpen() {
    return windowOpen;
}

void CloseDiagnosticsWindow() {
    windowOpen = false;
    shown.clear();
}

void SetDiagnosticsText(const Text& text) {
    if (windowOpen) shown = text;
}

Text DiagnosticsText() {
    return shown;
}

int MainWindowScalePercent() {
    return 0;
}

}  // namespace ui
