/*
 * Passes the shell only what BrowserAddress returns, refusing an empty result; true means the
 * launch was attempted, not that a browser opened.
 */
#include "platform/Browser.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "base/Url.h"
#include "platform/CodePage.h"

bool OpenInBrowser(const Text& address) {
    const Text checked = BrowserAddress(address);
    if (checked.empty()) return false;
    const std::wstring wide = platform::Cp936ToWide(checked);
    ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}
