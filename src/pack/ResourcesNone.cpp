/*
 * Answers every lookup with empty bytes, whatever name is asked for.
 */
#include "pack/Resources.h"

namespace pack {

Bytes LoadResourceBytes(const char*) {
    return Bytes();
}

}  // namespace pack
