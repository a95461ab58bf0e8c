// The one top-level window of the program: borderless, drawn entirely by us.
#pragma once

#include <windows.h>

#include "net/Text.h"

class HostWindow {
public:
    HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates and shows the window; false when the system refused it.
    bool Create(HINSTANCE instance, const Text& title, int x, int y, int width, int height);
    // Runs the message loop until the window is destroyed; the exit code.
    int RunMessageLoop();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
};
