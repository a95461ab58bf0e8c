// Dialogs that any thread raises are shown on the window's thread, owned by
// the window and modal to it; once the window is gone they answer at once.
#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "support/TempFolder.h"

namespace {

// What a box looked like while it was up, seen from a third thread.
struct Seen {
    HWND box = nullptr, owner = nullptr;
    DWORD thread = 0;
    bool ownerEnabled = true;
};

HWND FindDialogOf(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A test window on this thread that owns the dialogs, and a thread that
// waits for the dialog, notes what it sees and presses `button`.
struct DialogOwnerTest : ::testing::Test {
    HWND window = nullptr;
    DWORD windowThread = GetCurrentThreadId();
    HRESULT com = E_FAIL;

    void SetUp() override {
        com = OleInitialize(nullptr);  // the folder browser needs it on the window's thread
        window = CreateWindowExW(0, L"STATIC", L"dialog owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        platform::SetDialogOwner(window);
    }
    void TearDown() override {
        platform::SetDialogOwner(nullptr);
        if (window) DestroyWindow(window);
        if (SUCCEEDED(com)) OleUninitialize();
    }

    std::thread Presser(Seen& seen, int button) {
        return std::thread([this, &seen, button] {
            // Bounded only so that a broken build fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!(seen.box = FindDialogOf(windowThread)) && std::chrono::steady_clock::now() < until) Sleep(10);
            if (!seen.box) return;
            seen.owner = GetWindow(seen.box, GW_OWNER);
            seen.thread = GetWindowThreadProcessId(seen.box, nullptr);
            seen.ownerEnabled = IsWindowEnabled(window) != FALSE;
            PostMessageW(seen.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
    }

    // Serves the window's thread until `done`.
    void PumpUntil(const std::atomic<bool>& done) {
        MSG message;
        while (!done && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
};

TEST_F(DialogOwnerTest, WorkersBoxIsOwnedByTheWindowOnItsThreadAndAnswersTheButtonPressed) {
    Seen seen;
    std::thread presser = Presser(seen, IDCANCEL);
    std::atomic<bool> done{false};
    int answer = 0;
    std::thread worker([&] {
        answer = platform::ShowMessageBox(Gbk("未找到你输入的关键字"), "DialogOwnerTest", MB_OKCANCEL);
        done = true;
        PostMessageW(window, WM_NULL, 0, 0);
    });
    PumpUntil(done);
    worker.join();
    presser.join();
    ASSERT_NE(seen.box, nullptr) << "no dialog on the window's thread";
    EXPECT_EQ(seen.owner, window);
    EXPECT_EQ(seen.thread, windowThread);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(answer, IDCANCEL);  // not the default OK
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_FALSE(IsWindow(seen.box));
}

TEST_F(DialogOwnerTest, TheWindowsOwnThreadShowsItsBoxAtOnce) {
    Seen seen;
    std::thread presser = Presser(seen, IDNO);
    const int answer = platform::ShowMessageBox("own thread", "DialogOwnerTest", MB_YESNO);
    presser.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seen.owner, window);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(DialogOwnerTest, OnceTheWindowIsGoneBoxesAnswerTheirDefaultAtOnce) {
    // A worker whose box is queued while the window's thread is busy elsewhere...
    std::atomic<int> queued{0};
    std::thread worker(
        [&] { queued = platform::ShowMessageBox("queued", "DialogOwnerTest", MB_YESNO | MB_DEFBUTTON2); });
    // ...until the request reaches this thread's queue, left unserved (an
    // earlier test's wake-up for the test window is thrown away).
    for (MSG message;;) {
        ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 60000, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
        if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE) && message.hwnd != window) break;
        PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE);
    }
    platform::SetDialogOwner(nullptr);
    worker.join();
    EXPECT_EQ(queued, IDNO);
    // After it, from any thread, nothing is shown.
    std::thread late([] { EXPECT_EQ(platform::ShowMessageBox("late", "DialogOwnerTest", MB_OKCANCEL), IDOK); });
    late.join();
    EXPECT_EQ(platform::ShowMessageBox("late", "DialogOwnerTest", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(platform::BrowseForFolder("late"), "");
    EXPECT_EQ(FindDialogOf(windowThread), nullptr);
}

TEST_F(DialogOwnerTest, FolderBrowserOpensOwnedAtTheFolderItIsGiven) {
    TempFolder temp;
    const Text start = temp.Path() + "\\" + Gbk("游戏目录");
    ASSERT_TRUE(CreateDirectoryW(platform::Cp936ToWide(start).c_str(), nullptr));
    Seen seen;
    std::thread presser = Presser(seen, IDOK);
    std::atomic<bool> done{false};
    Text chosen;
    std::thread worker([&] {
        chosen = platform::BrowseForFolder(Gbk("选择英雄联盟"), start);
        done = true;
        PostMessageW(window, WM_NULL, 0, 0);
    });
    PumpUntil(done);
    worker.join();
    presser.join();
    EXPECT_EQ(seen.owner, window);
    EXPECT_EQ(seen.thread, windowThread);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(chosen, start);  // OK at once accepts the folder it opened at
    EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
