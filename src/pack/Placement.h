// Where the window goes on its monitor and at what scale its content is drawn.
// Portable, so that the placement's cases are checked without a window.
#pragma once

#include "pack/Geometry.h"

namespace pack {

struct Placement {
    Rect window;         // screen pixels
    double scale = 1.0;  // device pixels per layout pixel
};

// The window of `layoutWidth` × `layoutHeight` layout pixels on a monitor of
// `dpi` whose work area (the screen less the task bar) is `workArea`, wanted
// with its top left at `wanted`. The content is drawn at dpi / 96, or smaller
// when the window would not fit the work area at that scale; the window is
// then moved as little as it takes to lie wholly inside the work area.
Placement PlaceWindow(const Rect& workArea, int dpi, int layoutWidth, int layoutHeight, Point wanted);

}  // namespace pack
