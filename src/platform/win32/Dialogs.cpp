#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"

namespace platform {

namespace {

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The pre-selected folder, if any, is shown selected once the tree exists.
    if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

int SystemMessageBox(const Text& text, const Text& title, unsigned flags) {
    return MessageBoxW(nullptr, Cp936ToWide(text).c_str(), Cp936ToWide(title).c_str(), flags);
}

Text SystemBrowseForFolder(const Text& prompt, const Text& selection) {
    const std::wstring widePrompt = Cp936ToWide(prompt);
    const std::wstring wideSelection = Cp936ToWide(selection);
    BROWSEINFOW info = {};
    info.hwndOwner = GetActiveWindow();
    info.lpszTitle = widePrompt.c_str();
    info.ulFlags = BIF_EDITBOX;
    info.lpfn = &BrowseCallback;
    info.lParam = wideSelection.empty() ? 0 : reinterpret_cast<LPARAM>(wideSelection.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return Text();
    wchar_t path[MAX_PATH] = {};
    const bool hasPath = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    return hasPath ? WideToCp936(path) : Text();
}

}  // namespace platform
