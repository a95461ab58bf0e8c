/*
 * Drives a pack without a real window: calls by name or by point become pack events, and what the
 * pack asks of its host is recorded instead of shown. Posted tasks wait in a queue until RunPosted
 * is called. One mutex guards the queue, the timer periods and the invalidation count.
 */
#include "pack/HeadlessHost.h"

namespace pack {

HeadlessHost::HeadlessHost(Pack& pack) : pack_(pack), pointer_(pack, [] {}) {
    pack_.Attach(this);
}

HeadlessHost::~HeadlessHost() {
    // Detaches so that the pack does not keep a pointer to a destroyed host.
    pack_.Attach(nullptr);
}

void HeadlessHost::Click(const Text& name) {
    pack_.RaiseLeftDown(name);
    pack_.RaiseLeftUp(name);
    pack_.RaiseClick(name);
}

void HeadlessHost::ClickAt(int x, int y) {
    // A press on an edit box gives it the focus, as the window's real edit control takes it.
    pointer_.Down({x, y}, [this, x, y](const Text& name) {
        bool edit = false;
        pack_.Read([&](const Component& root) {
            const Hit hit = HitTest(root, {x, y});
            edit = hit.component && hit.component->kind == Kind::Edit;
        });
        const Text focused = pack_.FocusedName();
        if (!edit || focused == name) return;
        // The old holder hears of its loss before the new one gains the focus; pressing the edit
        // box that already has it raises neither event.
        if (!focused.empty()) pack_.RaiseFocus(focused, kFocusLost);
        pack_.RaiseFocus(name, kFocusGained);
    });
    pointer_.Up({x, y});
}

void HeadlessHost::Type(const Text& name, const Text& text) {
    pack_.TakeEditText(name, text);
}

bool HeadlessHost::Tick(const Text& name) {
    if (pack_.TimerPeriod(name) <= 0) return false;
    pack_.RaiseTick(name);
    return true;
}

int HeadlessHost::RunPosted() {
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            // The lock covers only the removal: a task may call Post, which takes the same
            // non-recursive mutex. Tasks added that way run in this same call and are counted.
            std::lock_guard<std::mutex> lock(mutex_);
            if (posted_.empty()) return ran;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
        ++ran;
    }
}

std::map<Text, int> HeadlessHost::timerPeriods() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
}

void HeadlessHost::Invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++invalidations;
}

void HeadlessHost::TimerChanged(const Text& name, int period) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_[name] = period;
}

void HeadlessHost::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(task));
}

int HeadlessHost::PopUpMenu(const std::vector<MenuItem>& items, int dx, int dy) {
    menusShown.push_back(items);
    menuOffsets.emplace_back(dx, dy);
    // The answer is the preset choice, whatever the items are.
    return menuChoice_;
}

}  // namespace pack
