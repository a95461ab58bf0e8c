// The main window's components shown by the pack's Win32 renderer.
#include "ui/MainWindowHost.h"

#include "pack/win32/HostWindow.h"
#include "ui/WindowState.h"

namespace ui {

bool RunMainWindow(Window& w, HINSTANCE instance, const Text& dumpPath, const std::function<void(HWND)>& onCreated) {
    pack::win32::HostWindow window(w.pack);
    if (!dumpPath.empty()) window.SetDumpPath(dumpPath);
    if (!window.Create(instance, [&window, &onCreated] { onCreated(window.handle()); })) return false;
    window.RunMessageLoop();
    return true;
}

}  // namespace ui
