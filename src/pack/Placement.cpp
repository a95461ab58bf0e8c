/*
 * Computes the window's scale, then its size, then its position, each step relying on the one
 * before.
 */
#include "pack/Placement.h"

#include <algorithm>

namespace pack {

Placement PlaceWindow(const Rect& workArea, int dpi, int layoutWidth, int layoutHeight, Point wanted) {
    Placement placement;
    if (layoutWidth <= 0 || layoutHeight <= 0) return placement;
    double scale = (dpi > 0 ? dpi : 96) / 96.0;
    // The tightest limit wins: 1000 × 800 at 144 dpi in a 1200 × 1000 area gives min(1.5, 1.2,
    // 1.25) = 1.2, a 1200 × 960 window.
    if (workArea.width > 0 && workArea.height > 0)
        scale = std::min({scale, static_cast<double>(workArea.width) / layoutWidth,
                          static_cast<double>(workArea.height) / layoutHeight});
    placement.scale = scale;
    // Truncated, so that a size fitted to the work area never exceeds it.
    const auto size = [scale](int n) { return std::max(1, static_cast<int>(n * scale + 1e-9)); };
    Rect& w = placement.window;
    w.width = size(layoutWidth);
    w.height = size(layoutHeight);
    w.left = wanted.x;
    w.top = wanted.y;
    if (workArea.width > 0 && workArea.height > 0) {
        // The fitted size keeps the upper bound from falling below the lower, as clamp requires.
        w.left = std::clamp(w.left, workArea.left, workArea.left + workArea.width - w.width);
        w.top = std::clamp(w.top, workArea.top, workArea.top + workArea.height - w.height);
    }
    return placement;
}

}  // namespace pack
