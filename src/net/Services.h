// The outside world as the domain steps and the window use it: the settings,
// the background download, the message box and the browser. Built once by
// the program's WinMain and by the CLI's main and handed to what needs it;
// tests build one of their own with stand-ins.
#pragma once

#include <functional>

#include "base/Text.h"
#include "net/DownloadRequest.h"
#include "platform/Settings.h"

struct Services {
    Settings settings;
    // Starts a download whose end goes to the request's own step; false when
    // the download was refused (one already runs, a bad address).
    std::function<bool(const DownloadRequest& request)> startDownload;
    // Stops the running download; its end is still reported. True once it ended.
    std::function<bool(int timeoutMs)> cancelDownload;
    // A message box; the answer's button number.
    std::function<int(const Text& text, const Text& title, unsigned flags)> messageBox;
    // Opens an address in the browser; false when it was refused.
    std::function<bool(const Text& address)> openAddress;
};
