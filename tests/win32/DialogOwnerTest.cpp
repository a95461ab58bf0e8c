// Dialogs that any thread raises are shown on the window's thread, owned by
// the window and modal to it; once the window is gone they answer at once.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"

namespace {

// What a box looked like while it was up, seen from a third thread.
struct Seen {
    HWND box = nullptr, owner = nullptr;
    DWORD thread = 0;
    bool ownerEnabled = true;
    std::wstring selected;  // a folder browser's selected folder
};

// A visible dialog of this process, on whichever thread shows it.
HWND FindDialog() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM data) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (process != GetCurrentProcessId() || std::wstring(name) != L"#32770" || !IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The name of the folder selected in a folder browser's tree.
std::wstring SelectedFolderName(HWND browser) {
    HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
    if (!tree) return std::wstring();
    wchar_t text[MAX_PATH] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return std::wstring();
    return text;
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

    // With `selection`, a folder browser is pressed once its tree shows that
    // folder selected (Wine's browser selects it a moment after it shows) or
    // never does.
    std::thread Presser(Seen& seen, int button, const std::wstring& selection = std::wstring()) {
        return std::thread([this, &seen, button, selection] {
            // Bounded only so that a broken build fails instead of hanging.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!(seen.box = FindDialog()) && std::chrono::steady_clock::now() < until) Sleep(10);
            if (!seen.box) return;
            while (!selection.empty() && SelectedFolderName(seen.box) != selection &&
                   std::chrono::steady_clock::now() < until)
                Sleep(10);
            seen.selected = SelectedFolderName(seen.box);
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
    ASSERT_NE(seen.box, nullptr) << "no dialog";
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
    // ...until its request is queued for this thread, left unserved: the
    // queue itself is watched, not this thread's messages, whose wake-up
    // state Wine may report before a message can be peeked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform::QueuedDialogs() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(platform::QueuedDialogs(), 1);  // else it is refused below all the same
    platform::SetDialogOwner(nullptr);
    worker.join();
    EXPECT_EQ(queued, IDNO);
    // After it, from any thread, nothing is shown.
    std::thread late([] { EXPECT_EQ(platform::ShowMessageBox("late", "DialogOwnerTest", MB_OKCANCEL), IDOK); });
    late.join();
    EXPECT_EQ(platform::ShowMessageBox("late", "DialogOwnerTest", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(platform::BrowseForFolder("late"), "");
    EXPECT_EQ(FindDialog(), nullptr);
}

TEST_F(DialogOwnerTest, FolderBrowserOpensOwnedAtTheFolderItIsGiven) {
    // A folder of the prefix's own: Wine's browser misses, now and then, a
    // folder made a moment before it opens.
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const Text start = platform::WideToCp936(system);
    Seen seen;
    // The tree shows where the browser opened; cancelled, it gives nothing.
    std::thread presser = Presser(seen, IDCANCEL, L"system32");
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
    EXPECT_EQ(seen.selected, L"system32");
    EXPECT_EQ(chosen, "");
    EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
