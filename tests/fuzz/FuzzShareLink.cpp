// The share page and the outlink reply are outside input: cut them apart as
// the resolver does and check what it promises about the pieces.
#include <cstdint>
#include <cstdlib>

#include "base/TextHelpers.h"
#include "platform/CodePage.h"
#include "skins/ArchiveName.h"
#include "skins/ShareLink.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The page, as the fetch gives it: UTF-8 converted, ending at a zero byte.
    const Text page = Utf8ToGbk(Bytes(data, data + size));
    const SharePage values = ParseSharePage(page);
    // Each value was cut up to the next double quote.
    for (const Text* value : {&values.pdirKey, &values.shareKey, &values.shareName, &values.fileId})
        Check(value->find('"') == Text::npos);
    if (IsPlainFileName(values.shareName)) {
        Check(!values.shareName.empty());
        Check(platform::IsValidCp936(values.shareName));
        Check(values.shareName.back() != '.' && values.shareName.back() != ' ');
        // In valid code page 936 a byte below 0x40 is never a second byte, so
        // none of these may stand anywhere.
        Check(values.shareName.find_first_of("/:*?\"<>") == Text::npos);
        for (unsigned char c : values.shareName) Check(c >= 0x20 && c != 0x7F);
    }
    const Text body = OutlinkBody(values);
    Check(body.compare(0, 6, "data={") == 0);
    Check(body.find('\0') == Text::npos);

    const Text address = OutlinkReplyAddress(page);
    Check(address.find('"') == Text::npos);
    Check(address.size() <= page.size());
    return 0;
}
