// No window without Win32: the state a window would show.
#include "ui/DiagnosticsWindow.h"

namespace ui {

struct DiagnosticsWindow::State {
    bool open = false;
    Text shown;
};

DiagnosticsWindow::DiagnosticsWindow(pack::Pack& main) : main_(main), state_(std::make_unique<State>()) {}
DiagnosticsWindow::~DiagnosticsWindow() = default;

void DiagnosticsWindow::Open(const Text& text) {
    state_->open = true;
    state_->shown = text;
}

bool DiagnosticsWindow::IsOpen() const {
    return state_->open;
}

// Clears the text as well, so Shown() is empty until the next Open().
void DiagnosticsWindow::Close() {
    state_->open = false;
    state_->shown.clear();
}

// Text that arrives while closed is dropped, not kept for later: after Close(), SetText() leaves
// Shown() empty.
void DiagnosticsWindow::SetText(const Text& text) {
    if (state_->open) state_->shown = text;
}

Text DiagnosticsWindow::Shown() const {
    return state_->shown;
}

// With no window there is no scale to measure, so the answer is a fixed 0.
int DiagnosticsWindow::MainWindowScalePercent() const {
    return 0;
}

}  // namespace ui
