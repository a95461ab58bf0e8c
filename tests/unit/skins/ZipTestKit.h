// Zip archives for the tests: the zip writer's pieces, and a skin archive.
#pragma once

#include <string>

#include "base/Text.h"
#include "support/ZipWriter.h"

namespace ziptest {

using namespace zipwriter;

// A skin archive of a few hundred kilobytes: two deflated entries, one stored.
inline Bytes SkinArchive(const std::string& tag) {
    std::string texture;
    for (int i = 0; i < 40000; ++i) texture += tag + std::to_string(i * 7919 % 10007);
    return MakeZip({{"DATA/Characters/" + tag + "/skin.dds", texture, true},
                    {"DATA/Characters/" + tag + "/skin.inibin", "inibin " + tag, false},
                    {"DATA/Characters/" + tag + "/skin.skn", std::string(3000, 'k'), true}});
}

}  // namespace ziptest
