// What the pack asks of whoever shows it: the Win32 renderer, or the headless
// driver of the tests.
#pragma once

#include <functional>
#include <vector>

#include "base/Text.h"

namespace pack {

struct MenuItem {
    int number = 0;
    Text text;
};

class Host {
public:
    virtual ~Host() = default;

    // Called from any thread, with the pack's lock held: must not block and
    // must not call back into the pack; the work happens on the window thread.
    virtual void Invalidate() = 0;
    virtual void TimerChanged(const Text& name, int period) = 0;
    virtual void EditTextChanged(const Text& name) = 0;
    virtual void FocusRequested(const Text& name) = 0;
    virtual void Post(std::function<void()> task) = 0;

    // Window thread only.
    virtual void Minimise() = 0;
    virtual void Close() = 0;
    virtual void BeginDrag() = 0;
    // Shows the menu just below the component under the pointer (the one
    // that opens it), left edges aligned; the chosen number or 0. (dx, dy)
    // are the menu's placement values as the program passes them: the window
    // places the menu by its component alone, at any scale.
    virtual int PopUpMenu(const std::vector<MenuItem>& items, int dx, int dy) = 0;
};

}  // namespace pack
