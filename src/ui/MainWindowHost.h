// The main window on screen (Win32 only): the program starts it without
// knowing which renderer shows the window's components.
#pragma once

#include <windows.h>

#include <functional>

#include "base/Text.h"

namespace ui {

class Window;

// Creates the window showing `w` hidden, runs `onCreated` with its handle, shows it
// and runs its message loop until it is destroyed. `dumpPath` (testing mode,
// empty otherwise) receives the window's component state whenever it changes.
// False when the system refused the window.
bool RunMainWindow(Window& w, HINSTANCE instance, const Text& dumpPath, const std::function<void(HWND)>& onCreated);

}  // namespace ui
