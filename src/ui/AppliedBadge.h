// The applied badge: a purple slanted corner tag reading 已应用, shown on the
// heroes and skins that have a skin applied.
#pragma once

#include "base/Text.h"

namespace ui {

// A 48 x 24 PNG, 8-bit RGBA, transparent outside the tag.
const Bytes& AppliedBadge();

}  // namespace ui
