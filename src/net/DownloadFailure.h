// The reason a download failed, in Chinese, from the downloader's status
// lines: the last line that tells one wins ("HTTP status 404" becomes
// "服务器返回 404", "timed out" "连接超时", "insecure redirect to …"
// "不安全的跳转"...). Progress lines (connecting, redirects, retries) tell
// none.
#pragma once

#include "base/Text.h"

class DownloadFailureReason {
public:
    void See(const Text& statusLine);
    Text Reason() const { return reason_; }

private:
    Text reason_;
};
