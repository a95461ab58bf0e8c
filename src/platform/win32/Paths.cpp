#include "platform/Paths.h"

#include "platform/CodePage.h"

namespace platform {

std::filesystem::path NativePath(const Text& path) {
    return std::filesystem::path(Cp936ToWide(path));
}

Text PathText(const std::filesystem::path& path) {
    return WideToCp936(path.wstring());
}

}  // namespace platform
