// Every dialog runs on the owner's thread: a worker queues it to a
// message-only window there and waits, so the box is owned by a window of the
// same thread and modal to it (a window of another thread cannot be its owner
// safely: the owner would go on taking clicks).
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/UniqueHandle.h"

namespace platform {

namespace {

constexpr wchar_t kHelperClass[] = L"SkinHelperDialogOwner";
constexpr UINT kRunQueuedMessage = WM_APP + 1;  // only ever sent to our own helper window

struct Request {
    std::function<void(HWND owner)> show;
    bool started = false, done = false, dropped = false;
};

struct Owner {
    std::mutex mutex;
    std::condition_variable changed;
    HWND window = nullptr;
    HWND helper = nullptr;  // message-only, on the window's thread
    DWORD thread = 0;
    bool gone = false;
    bool running = false;  // the helper is showing a queued dialog
    std::deque<std::shared_ptr<Request>> queue;
};

Owner& TheOwner() {
    // The owner window of every thread's dialogs (MessageBoxW and the folder
    // browser take one owner HWND); never destroyed: workers may still ask at exit.
    static Owner* owner = new Owner;
    return *owner;
}

// Window thread. A window destroyed meanwhile shows nothing: the caller keeps
// its default answer.
void ShowOwned(HWND owner, const std::function<void(HWND)>& show) {
    if (owner && !IsWindow(owner)) return;
    NoteDialogOpenedOrClosed();
    show(owner);
    NoteDialogOpenedOrClosed();
    if (!owner) return;
    // The click that closed the dialog was the dialog's: mouse input already
    // queued for the window (and its edit boxes) goes with it.
    MSG message;
    while (PeekMessageW(&message, owner, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

// Helper window: one dialog at a time; a request queued while one is up is
// shown when it closes.
void RunQueued() {
    Owner& o = TheOwner();
    std::unique_lock<std::mutex> lock(o.mutex);
    if (o.running) return;
    o.running = true;
    while (!o.queue.empty()) {
        const std::shared_ptr<Request> request = o.queue.front();
        o.queue.pop_front();
        request->started = true;
        const HWND owner = o.window;
        lock.unlock();
        ShowOwned(owner, request->show);
        lock.lock();
        request->done = true;
        o.changed.notify_all();
    }
    o.running = false;
}

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueuedMessage) {
        RunQueued();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateHelper() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HelperProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kHelperClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    return CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

// Runs `show` with the owner on the owner's thread and returns once it has
// run; false when the owner is gone and it will not run.
bool RunOwned(const std::function<void(HWND owner)>& show) {
    Owner& o = TheOwner();
    std::unique_lock<std::mutex> lock(o.mutex);
    if (o.gone) return false;
    const bool ownThread = GetCurrentThreadId() == o.thread;
    if (!o.helper || ownThread) {
        // On the window's thread: at once, never through the queue this
        // thread would have to serve. No window yet (or the CLI): owner-less
        // on this thread, as a window of another thread is no safe owner.
        const HWND owner = ownThread ? o.window : nullptr;
        lock.unlock();
        ShowOwned(owner, show);
        return true;
    }
    const auto request = std::make_shared<Request>();
    request->show = show;
    o.queue.push_back(request);
    if (!PostMessageW(o.helper, kRunQueuedMessage, 0, 0)) {
        o.queue.pop_back();
        return false;
    }
    o.changed.wait(lock, [&] { return request->done || request->dropped; });
    return request->done;
}

// The button a box gives by default (MB_DEFBUTTONn of its button set).
int DefaultAnswer(unsigned flags) {
    static const int kButtons[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE},       {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    const unsigned set = flags & MB_TYPEMASK;
    if (set >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const unsigned button = (flags & MB_DEFMASK) >> 8;
    const int answer = button < 3 ? kButtons[set][button] : 0;
    return answer ? answer : kButtons[set][0];
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The pre-selected folder, if any, is shown selected once the tree exists.
    if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

void SetDialogOwner(void* window) {
    Owner& o = TheOwner();
    const HWND helper = window ? CreateHelper() : nullptr;
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(o.mutex);
        previous = o.helper;
        o.window = static_cast<HWND>(window);
        o.helper = helper;
        o.thread = window ? GetCurrentThreadId() : 0;
        o.gone = !window;
        // Not yet shown: their callers answer by default. One being shown
        // finishes as its box closes.
        for (const std::shared_ptr<Request>& request : o.queue) request->dropped = true;
        o.queue.clear();
    }
    o.changed.notify_all();
    if (previous) DestroyWindow(previous);
}

int QueuedDialogs() {
    Owner& o = TheOwner();
    std::lock_guard<std::mutex> lock(o.mutex);
    return static_cast<int>(o.queue.size());
}

int SystemMessageBox(const Text& text, const Text& title, unsigned flags) {
    const std::wstring wideText = Cp936ToWide(text);
    const std::wstring wideTitle = Cp936ToWide(title);
    int answer = DefaultAnswer(flags);
    RunOwned([&](HWND owner) {
        const int pressed = MessageBoxW(owner, wideText.c_str(), wideTitle.c_str(), flags);
        if (pressed) answer = pressed;
    });
    return answer;
}

FolderChoice SystemBrowseForFolder(const Text& prompt, const Text& selection) {
    const std::wstring widePrompt = Cp936ToWide(prompt);
    const std::wstring wideSelection = Cp936ToWide(selection);
    FolderChoice result;
    RunOwned([&](HWND owner) {
        BROWSEINFOW info = {};
        info.hwndOwner = owner;
        info.lpszTitle = widePrompt.c_str();
        info.ulFlags = BIF_EDITBOX;
        info.lpfn = &BrowseCallback;
        info.lParam = wideSelection.empty() ? 0 : reinterpret_cast<LPARAM>(wideSelection.c_str());
        const UniqueHandle<PIDLIST_ABSOLUTE, CoTaskMemFree> chosen(SHBrowseForFolderW(&info));
        if (!chosen) return;
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen.Get(), path)) result.exact = WideToCp936Exact(path, result.path);
    });
    return result;
}

}  // namespace platform
