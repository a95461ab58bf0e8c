/*
 * Cuts converted texts at their first zero byte and passes UTF-8 strings on as Bytes.
 */
#include "platform/CodePage.h"

namespace platform {

Text CutAtZero(std::string s) {
    const auto zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

Text Utf8ToCp936(const std::string& utf8) {
    return Utf8ToCp936(Bytes(utf8.begin(), utf8.end()));
}

}  // namespace platform
