// Holds the Wine prefix's desktop open while the tests run (started by
// prefix.sh, its output nowhere). Wine starts the desktop's process,
// explorer.exe, from the first program that needs a window, and hands it that
// program's standard error; explorer then lives for as long as any program
// uses the desktop, and one second more. A test program that started it left
// its output open behind it: the test runner, waiting for the end of that
// output, waited for as long as other tests kept the desktop in use. Started
// here, with this program keeping it in use, explorer holds nobody's output.
#include <windows.h>

#include <cstdio>

int main() {
    // Any window needs the desktop: this one, never shown, makes Wine start
    // explorer.exe now and counts this program among the desktop's users.
    HWND window = CreateWindowExW(0, L"STATIC", L"wine-run desktop", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window || !GetDesktopWindow()) {
        std::printf("no desktop, error %lu\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
