// The remote configuration document is outside input: cut it as the start-up
// does and check what the cutting promises about each value.
#include <cstdint>
#include <cstdlib>

#include "base/Text.h"
#include "base/TextHelpers.h"
#include "platform/CodePage.h"
#include "remote/RemoteConfig.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A value ends at the first "||" after its key: it never holds one, and the
// document holds the key, the value and the terminator in a row.
void CheckValue(const Text& document, const Text& key, const Text& value) {
    Check(value.find('\0') == Text::npos);
    if (value.empty()) return;
    Check(FindText(value, "||") == -1);
    Check(FindText(document, key + value + "||") != -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The body as the fetch gives it: code-page-936 text up to the first zero byte.
    const Text document = BytesToText(Bytes(data, data + size));
    const RemoteConfig config = ParseRemoteConfig(document);
    static const Text site = Gbk("官方网站="), link = Gbk("广告数据="), notice = Gbk("更新提示="),
                      version = Gbk("版本号="), dataVersion = Gbk("广告数据是否更新=");
    CheckValue(document, site, config.officialSite);
    CheckValue(document, link, config.adDataLink);
    CheckValue(document, notice, config.notice);
    // A number without its key, or without the key's terminator, is 0.
    if (ExtractBetween(document, version, "||").empty()) Check(config.announcedVersion == 0);
    if (ExtractBetween(document, dataVersion, "||").empty()) Check(config.adDataVersion == 0);
    Check(AnnouncesNewerVersion(config) == (config.announcedVersion > kProgramVersion));
    return 0;
}
