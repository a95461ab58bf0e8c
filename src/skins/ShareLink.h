// Turning a cloud-storage share link into a direct download address and the
// name of the shared file: the share page's script holds four identifiers and
// the service's application id; filled into the download-link request and
// posted to the outlink endpoint, they bring back the address.
#pragma once

#include "base/Text.h"
#include "net/Http.h"

// What the share page holds. `appId` may be empty; the others are required.
struct SharePage {
    Text pdirKey, shareKey, shareName, fileId, appId;
};

struct ShareLinkResult {
    // The direct address; kShareLinkFailure() when the share page lacks a
    // required value (or names no plain file); empty when the reply holds no
    // address or the request failed.
    Text address;
    // The shared file's name: set with an address and with the empty
    // result, empty with the failure text.
    Text archiveName;
    // Why no address came, in Chinese ("服务器返回 404", "连接超时"...);
    // empty when the pages themselves said nothing more.
    Text reason;
};

// "分享地址无效或本解析已经失效"
const Text& ShareLinkFailureText();

// Two requests on the calling thread, each within `timeouts`: the share
// page, then the outlink endpoint on `apiHost` (host[:port]); an empty host
// makes no second request.
ShareLinkResult ResolveShareLink(const Text& shareLink, const Text& apiHost, const HttpTimeouts& timeouts);

// The pieces, without the network.
SharePage ParseSharePage(const Text& page);
Text OutlinkBody(const SharePage& page);
Text OutlinkAddress(const Text& apiHost);
Text OutlinkReplyAddress(const Text& reply);
