// The system's web browser control inside a child window of ours, for the
// pack's web views. A minimal in-place container: the control gets a site
// that answers the questions in-place activation asks, and nothing more.
// It stays on the site of the page the program shows (see WebViewMayShow):
// other navigations are cancelled, and no page opens a window.
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>

#include <memory>
#include <string>

#include "platform/win32/Handle.h"

namespace pack::win32 {

class WebBrowser {
public:
    // The control in a child window of `parent` at `rect` (client pixels);
    // null when the system has no browser control or it would not start.
    static std::unique_ptr<WebBrowser> Create(HWND parent, const RECT& rect);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // The control shows only once a page of its site has loaded: until then
    // (and for good where the system cannot show pages) the painter's panel
    // stays in its place.
    void Place(const RECT& rect, bool visible);
    // Shows `address` (a checked http:// or https:// address); the view may
    // then follow links within its site.
    void Navigate(const std::wstring& address);

    struct Site;
    struct Events;

private:
    WebBrowser() = default;

    platform::win32::UniqueWindow window_;
    std::unique_ptr<Site> site_;
    std::unique_ptr<Events> events_;
    platform::win32::ComPtr<IConnectionPoint> eventSource_;
    DWORD eventCookie_ = 0;
    platform::win32::ComPtr<IOleObject> object_;
    platform::win32::ComPtr<IWebBrowser2> browser_;
    RECT rect_ = {};
};

}  // namespace pack::win32
