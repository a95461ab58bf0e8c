// The pointer turned into the pack's events, by one rule for the Win32 host
// and the headless host: a press raises left-down on the component under it
// (choosing a tab's page first); a release over the same component raises
// left-up, then click and, over the item that was pressed, the item's click.
// A release raises nothing unless this pointer saw the press, and a press that
// a dialog interrupted (its click is the dialog's) is forgotten. A press on an
// icon list's scroll bar drags the list instead. Window thread.
#pragma once

#include <functional>

#include "pack/Geometry.h"
#include "pack/Pack.h"

namespace pack {

// What the pointer shows: the component under it and the one pressed.
struct PointerState {
    Text hovered, pressed;
    int hoveredItem = 0, hoveredHeader = 0;
};

class Pointer {
public:
    // `repaint` runs whenever the pointer's look changes (hover, press).
    Pointer(Pack& pack, std::function<void()> repaint);

    // The pointer moved to `p` (window coordinates); raises leave and enter.
    void Move(Point p);
    // The pointer left the window.
    void Leave();
    // The left button went down at `p`: false when nothing is there. `pressed`
    // runs with the name once it is pressed and before any event (the window
    // takes the capture and an edit box the caret there).
    bool Down(Point p, const std::function<void(const Text& name)>& pressed = nullptr);
    // The left button came up at `p`.
    void Up(Point p);
    // The system's move loop took the press over: no release follows.
    void ForgetPress() { state_.pressed.clear(); }

    const PointerState& state() const { return state_; }
    // A press on a scroll bar is dragging its list.
    bool Dragging() const { return draggingThumb_; }

private:
    Hit HitAt(Point p, Text& name) const;
    void ScrollListTo(const Text& name, int pointerY);

    Pack& pack_;
    std::function<void()> repaint_;
    PointerState state_;
    int pressedItem_ = 0;
    unsigned pressedDialogs_ = 0;  // the dialogs' generation at the press
    bool draggingThumb_ = false;
};

}  // namespace pack
