/*
 * Turns a share link into a file name and a download address with two requests. ResolveShareLink
 * fetches the share page, ParseSharePage cuts the values out of it, OutlinkBody puts them into the
 * second request, and OutlinkReplyAddress cuts the address out of the reply. A step that fails
 * ends the path and leaves its reason in the result.
 */
#include "skins/ShareLink.h"

#include "base/Log.h"
#include "base/TextHelpers.h"
#include "base/Url.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "skins/ArchiveName.h"

namespace {

// The bracketed names are filled by OutlinkBody and must match its list. [APPID] stands without
// quotes, the others inside them.
const char* const kRequestTemplate =
    R"({"req_header":{"cmd":12023,"appid":[APPID],"version":2,"major_version":2},"req_body":{"ReqMsg_body":{)"
    R"("weiyun.WeiyunSharePartDownloadMsgReq_body":{"share_key":"[share_key]","pwd":"","pack_name":"[share_name]",)"
    R"("pdir_key":"[pdir_key]","file_list":[{"file_id":"[file_id]","pdir_key":"[pdir_key]"}]}}}})";

const char* const kOutlinkPath = "/newcgi/outlink.fcg?cmd=12023&g_tk=5381&wx_tk=5381&callback=X_POST&_=1a14a3e9j";

Text Cut(const Text& page, const char* startMarker, const char* endMarker) {
    return ExtractBetween(page, startMarker, endMarker, 1, true);
}

}  // namespace

const Text& ShareLinkFailureText() {
    static const Text text = Gbk("分享地址无效或本解析已经失效");
    return text;
}

// Each start marker includes the value's opening quote, so pdir_key":"abc" gives abc. The app id
// comes from a script assignment instead and ends at the semicolon.
SharePage ParseSharePage(const Text& page) {
    SharePage values;
    values.pdirKey = Cut(page, "pdir_key\":\"", "\"");
    values.shareKey = Cut(page, "share_key\":\"", "\"");
    values.shareName = Cut(page, "share_name\":\"", "\"");
    values.fileId = Cut(page, "file_id\":\"", "\"");
    values.appId = Cut(page, "window.APPID = ", ";");
    return values;
}

Text OutlinkBody(const SharePage& page) {
    return "data=" + FillPlaceholders(kRequestTemplate, {{"[APPID]", page.appId},
                                                         {"[pdir_key]", page.pdirKey},
                                                         {"[share_name]", page.shareName},
                                                         {"[file_id]", page.fileId},
                                                         {"[share_key]", page.shareKey}});
}

Text OutlinkAddress(const Text& apiHost) {
    return ServiceAddress(apiHost, kOutlinkPath);
}

// The space after the colon is part of the marker; the markers for the share page have none.
Text OutlinkReplyAddress(const Text& reply) {
    return Cut(reply, "download_url\": \"", "\"");
}

ShareLinkResult ResolveShareLink(const Text& shareLink, const Text& apiHost, const HttpTimeouts& timeouts) {
    ShareLinkResult result;
    HttpCall pageCall;
    pageCall.timeouts = timeouts;
    const SharePage page = ParseSharePage(HttpFetchText(shareLink, pageCall));
    // The name becomes a file in the game's folder and a line of its list.
    if (page.pdirKey.empty() || page.shareKey.empty() || page.shareName.empty() || page.fileId.empty() ||
        !IsPlainFileName(page.shareName)) {
        // Here `address` holds a message, not an address, while archiveName stays empty. Callers
        // must not take a filled `address` alone for success.
        result.address = ShareLinkFailureText();
        result.reason = DescribeHttpFailure(pageCall.outcome);
        // A failed request explains more than the name does, so the name is blamed only when the
        // request itself reported nothing.
        if (result.reason.empty() && !page.shareName.empty() && !IsPlainFileName(page.shareName))
            result.reason = Gbk("分享的文件名不安全");
        Log("apply", "share link " + RedactedAddress(shareLink) + " gave no file" +
                         (result.reason.empty() ? Text() : ": " + result.reason));
        return result;
    }
    // Set before the host is looked at, so the caller learns the file name even when no address
    // follows.
    result.archiveName = page.shareName;
    if (apiHost.empty()) {  // no host: no request, as if unreachable
        result.reason = Gbk("未设置 apiHost");
        Log("apply", "no API host for " + page.shareName);
        return result;
    }
    HttpCall outlinkCall;
    outlinkCall.timeouts = timeouts;
    outlinkCall.method = 1;
    outlinkCall.postText = OutlinkBody(page);
    const Text reply = HttpFetchText(OutlinkAddress(apiHost), outlinkCall);
    result.address = OutlinkReplyAddress(reply);
    if (result.address.empty()) {
        // Again the request's own failure comes first; the general text is for a reply that
        // arrived without an address.
        result.reason = DescribeHttpFailure(outlinkCall.outcome);
        if (result.reason.empty()) result.reason = Gbk("服务器未给出下载地址");
    }
    // Only the redacted form of the address goes into the log.
    Log("apply",
        "share " + page.shareName + " (file " + page.fileId + "): " +
            (result.address.empty() ? "no address, " + result.reason : "address " + RedactedAddress(result.address)));
    return result;
}
