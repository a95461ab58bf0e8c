// skinhelper.exe: start-up, the main window's message loop, shutdown.
//
// Testing mode (never on by default): `--testing DIR` writes the window's
// component state to DIR\model.txt whenever it changes, and at the end, to
// DIR\threads.txt, how many calls reached the window's components from a
// worker instead of being posted (none should); `--select-folder PATH`
// pre-selects PATH in the folder browser.
#include <windows.h>

#include <gdiplus.h>
#include <objbase.h>
#include <shellapi.h>

#include "app/Program.h"
#include "base/Log.h"
#include "base/Version.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/LogFile.h"
#include "platform/Settings.h"
#include "ui/Handlers.h"
#include "ui/MainWindowHost.h"
#include "ui/MainWindowLayout.h"

namespace {

struct TestingMode {
    Text folder;
    Text folderChoice;
};

TestingMode ReadTestingMode() {
    TestingMode mode;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return mode;
    const std::vector<Text> args = platform::ArgumentTexts(argc, argv);
    LocalFree(argv);
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--testing") mode.folder = args[i + 1];
        if (args[i] == "--select-folder") mode.folderChoice = args[i + 1];
    }
    if (mode.folder.empty()) mode.folderChoice.clear();
    return mode;
}

// Testing mode: the count of the window's components, once the window is gone.
void WriteOffThreadCalls(const pack::Pack& pack, const Text& folder) {
    Text line = "off-thread pack calls: " + std::to_string(pack.OffThreadCalls());
    const Text first = pack.FirstOffThreadCall();
    if (!first.empty()) line += " (first: " + first + ")";
    Log("start", line);
    platform::ReplaceFileContent(folder + "\\threads.txt", line + "\r\n");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The shell's folder browser and the web view's browser control.
    const HRESULT com = OleInitialize(nullptr);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, nullptr);
    const TestingMode testing = ReadTestingMode();

    // The log's writer is the last thread to end: every line logged before
    // the shutdown's last step reaches the file.
    platform::LogFileWriter logFile;
    const Text logFolder = platform::ChooseLogFolder(platform::ProgramDirectory());
    if (!logFolder.empty() && logFile.Open(logFolder + "\\skinhelper.log"))
        SetLogSink([&logFile](const Text& line) { logFile.Write(line); });
    SetLogThreadName("main");
    Log("start", "skinhelper " SKINHELPER_VERSION " started in " + platform::ProgramDirectory() +
                     (logFolder.empty() ? Text(", no folder for the log") : ", log in " + logFolder));

    // Read once: every part of the program is handed what it needs of them.
    const Settings settings = LoadSettings();

    Program program(settings);
    program.folderBrowserSelection.Set(testing.folderChoice);
    ui::Window& window = program.window();
    BuildMainWindowLayout(window);
    if (!testing.folder.empty()) window.pack.CountOffThreadCalls();
    {
        const Text dumpPath = testing.folder.empty() ? Text() : testing.folder + "\\model.txt";
        // Dialogs are owned by the window from before its created handler
        // runs (the start-up worker may raise one) until it is gone.
        const auto created = [&window](HWND handle) {
            platform::SetDialogOwner(handle);
            OnWindowCreated(window);
        };
        ui::RunMainWindow(window, instance, dumpPath, created);
        platform::SetDialogOwner(nullptr);
    }
    if (!testing.folder.empty()) WriteOffThreadCalls(window.pack, testing.folder);
    // At once, before the renderer goes: a download's end or the start-up
    // worker must see the shutdown first.
    program.Shutdown();
    // The renderer is gone; workers still running only change the model.
    Gdiplus::GdiplusShutdown(gdiplus);
    if (SUCCEEDED(com)) OleUninitialize();
    Log("start", "ended");
    SetLogSink({});
    logFile.Close();
    return 0;
}
