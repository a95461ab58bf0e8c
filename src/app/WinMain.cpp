// skinhelper.exe: start-up, the main window's message loop, shutdown.
#include <windows.h>

#include "platform/CodePage.h"
#include "ui/pack/win32/HostWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    HostWindow window;
    if (!window.Create(instance, Gbk("蔓果英雄联盟换肤助手"), 50, 50, 1019, 705)) return 1;
    return window.RunMessageLoop();
}
