#include "skins/ShareLink.h"

#include "net/Http.h"
#include "net/TextHelpers.h"
#include "platform/CodePage.h"

namespace {

const char* const kRequestTemplate =
    R"({"req_header":{"cmd":12023,"appid":[APPID],"version":2,"major_version":2},"req_body":{"ReqMsg_body":{)"
    R"("weiyun.WeiyunSharePartDownloadMsgReq_body":{"share_key":"[share_key]","pwd":"","pack_name":"[share_name]",)"
    R"("pdir_key":"[pdir_key]","file_list":[{"file_id":"[file_id]","pdir_key":"[pdir_key]"}]}}}})";

const char* const kOutlinkPath = "/newcgi/outlink.fcg?cmd=12023&g_tk=5381&wx_tk=5381&callback=X_POST&_=1a14a3e9j";

Text Cut(const Text& page, const char* startMarker, const char* endMarker) {
    return ExtractBetween(page, startMarker, endMarker, 1, true);
}

bool IsReservedDeviceName(const Text& name) {
    // Windows opens a device for these, with any extension after them.
    Text base = ToLowerAscii(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0))
        return base[3] >= '0' && base[3] <= '9';
    return false;
}

}  // namespace

const Text& ShareLinkFailureText() {
    static const Text text = Gbk("分享地址无效或本解析已经失效");
    return text;
}

SharePage ParseSharePage(const Text& page) {
    SharePage values;
    values.pdirKey = Cut(page, "pdir_key\":\"", "\"");
    values.shareKey = Cut(page, "share_key\":\"", "\"");
    values.shareName = Cut(page, "share_name\":\"", "\"");
    values.fileId = Cut(page, "file_id\":\"", "\"");
    values.appId = Cut(page, "window.APPID = ", ";");
    return values;
}

bool IsPlainFileName(const Text& name) {
    if (name.empty() || name == "." || FindText(name, "..") != -1) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    // The searches step over double-byte characters: a trail byte of 0x5C is
    // part of its character in the converted name, not a separator.
    if (FindText(name, "\\") != -1 || FindText(name, "/") != -1 || FindText(name, ":") != -1) return false;
    return !IsReservedDeviceName(name);
}

Text OutlinkBody(const SharePage& page) {
    return "data=" + FillPlaceholders(kRequestTemplate, {{"[APPID]", page.appId},
                                                         {"[pdir_key]", page.pdirKey},
                                                         {"[share_name]", page.shareName},
                                                         {"[file_id]", page.fileId},
                                                         {"[share_key]", page.shareKey}});
}

Text OutlinkAddress(const Text& apiHost) { return "http://" + apiHost + kOutlinkPath; }

Text OutlinkReplyAddress(const Text& reply) { return Cut(reply, "download_url\": \"", "\""); }

ShareLinkResult ResolveShareLink(const Text& shareLink, const Text& apiHost) {
    ShareLinkResult result;
    const SharePage page = ParseSharePage(HttpFetchText(shareLink));
    if (page.pdirKey.empty() || page.shareKey.empty() || page.shareName.empty() || page.fileId.empty() ||
        !IsPlainFileName(page.shareName)) {
        result.address = ShareLinkFailureText();
        return result;
    }
    result.archiveName = page.shareName;
    if (apiHost.empty()) return result;  // no host: no request, as if unreachable
    const Text reply = HttpFetchText(OutlinkAddress(apiHost), 1, OutlinkBody(page));
    result.address = OutlinkReplyAddress(reply);
    return result;
}
