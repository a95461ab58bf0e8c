// skinhelper-cli resolve LINK: a share link to its direct download address
// and file name, through the API host of the settings. The address is the
// one thing printed whole, query and all: it is the command's result.
#include <nlohmann/json.hpp>

#include "base/Url.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "skins/ShareLink.h"

int RunResolve(const CommandLine& line, const Settings& settings) {
    if (line.positionals.size() != 2) {
        PrintError("usage: skinhelper-cli resolve LINK [--api-host [https://]HOST[:PORT]]\n");
        return 2;
    }
    const Text& apiHost = settings.apiHost;
    const ShareLinkResult result = ResolveShareLink(line.positionals[1], apiHost, HttpTimeoutsFrom(settings));
    if (result.address == ShareLinkFailureText()) {
        PrintError(
            Gbk("skinhelper-cli: 分享地址无效或本解析已经失效 (the share page lacks its values, or names no plain "
                "file)\n"));
        return 1;
    }
    if (result.address.empty()) {
        PrintError("skinhelper-cli: no download address for \"" + result.archiveName + "\": " +
                   (apiHost.empty() ? Text("no API host (set apiHost in x.ini or pass --api-host)")
                                    : "the outlink endpoint on " + RedactedAddress(apiHost) + " gave none") +
                   "\n");
        return 1;
    }
    const nlohmann::json out = {{"address", platform::Cp936ToUtf8(result.address)},
                                {"archive", platform::Cp936ToUtf8(result.archiveName)}};
    PrintJson(out);
    return 0;
}
