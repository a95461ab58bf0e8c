// A downloaded archive is outside input: the check walks its end record,
// central directory and entries, and must stay inside the bytes it has,
// whatever sizes and offsets they claim, and inflate no more than its limits
// allow (the fuzzer's time limit catches an entry inflated over and over).
#include <cstdint>
#include <cstdlib>

#include "skins/ZipCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Asked twice: the answer depends on the bytes alone.
    if (CheckZip(data, size) != CheckZip(data, size)) std::abort();
    return 0;
}
