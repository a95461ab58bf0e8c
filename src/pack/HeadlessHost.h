// A host without a window: native tests drive the pack through it (clicks,
// keys, focus, page choices, timer ticks) and read back what was asked of the
// window (minimise, close, drag, menus).
#pragma once

#include <deque>
#include <map>
#include <mutex>

#include "pack/Pack.h"
#include "pack/Pointer.h"

namespace pack {

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(Pack& pack);
    ~HeadlessHost() override;

    // ---- The user ----
    // A click as the pointer gives it: left down, left up, click.
    void Click(const Text& name);
    // The pointer as the window gets it, at a point of the window: the same
    // hit test and the same events as the real window.
    void MoveTo(int x, int y) { pointer_.Move({x, y}); }
    void ClickAt(int x, int y);
    void Type(const Text& name, const Text& text);  // the user's edit, then no event
    void Key(const Text& name, int code) { pack_.RaiseKey(name, code); }
    void Focus(const Text& name) { pack_.RaiseFocus(name, kFocusGained); }
    void ChoosePage(const Text& name, int page) { pack_.ChoosePage(name, page); }
    void ClickItem(const Text& name, int item) { pack_.RaiseItemClick(name, item); }
    // One tick of a running timer; false when it is stopped.
    bool Tick(const Text& name);
    // Runs the tasks posted to the window thread; how many ran.
    int RunPosted();
    // The menu choice the next PopUpMenu returns (0: dismissed).
    void SetMenuChoice(int number) { menuChoice_ = number; }

    // ---- What the window was asked ----
    int minimised = 0, closed = 0, drags = 0, invalidations = 0;
    std::vector<std::vector<MenuItem>> menusShown;
    std::vector<std::pair<int, int>> menuOffsets;
    std::map<Text, int> timerPeriods() const;

    // Host
    void Invalidate() override;
    void TimerChanged(const Text& name, int period) override;
    void EditTextChanged(const Text&) override {}
    void FocusRequested(const Text&) override {}
    void Post(std::function<void()> task) override;
    void Minimise() override { ++minimised; }
    void Close() override { ++closed; }
    void BeginDrag() override { ++drags; }
    int PopUpMenu(const std::vector<MenuItem>& items, int dx, int dy) override;

private:
    Pack& pack_;
    Pointer pointer_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::map<Text, int> timers_;
    int menuChoice_ = 0;
};

}  // namespace pack
