// The window's place and content scale on monitors of every size and scale:
// drawn at dpi / 96 when that fits, smaller when not, and always wholly
// inside the monitor's work area.
#include "pack/Placement.h"

#include <gtest/gtest.h>

namespace {

using pack::PlaceWindow;
using pack::Point;
using pack::Rect;

TEST(Placement, FitsTheWindowToTheWorkAreaOfItsMonitor) {
    struct Case {
        const char* what;
        Rect work;
        int dpi;
        Point wanted;
        Rect window;
        double scale;
    };
    // In the second case the height of 1057 fits in 1080, so the top moves from 50 to 1080 - 1057
    // = 23. In the third it exceeds 1040, so the scale drops to 1040 / 705, the width becomes 1503
    // and the top 0.
    const Case cases[] = {
        {"100 %, room to spare", {0, 0, 1920, 1040}, 96, {50, 50}, {50, 50, 1019, 705}, 1.0},
        {"150 % on 1920 x 1080: moved up, not shrunk", {0, 0, 1920, 1080}, 144, {50, 50}, {50, 23, 1528, 1057}, 1.5},
        {"150 % above a task bar: shrunk to the height",
         {0, 0, 1920, 1040},
         144,
         {50, 50},
         {50, 0, 1503, 1040},
         1040.0 / 705},
        {"150 % on 1280 x 800", {0, 0, 1280, 800}, 144, {50, 50}, {50, 0, 1156, 800}, 800.0 / 705},
        {"narrow work area: shrunk to the width",
         {0, 0, 1100, 1000},
         144,
         {300, 10},
         {0, 10, 1100, 761},
         1100.0 / 1019},
        {"second monitor left of and above the first",
         {-2560, -300, 2560, 1400},
         192,
         {-100, 50},
         {-2023, -300, 2023, 1400},
         1400.0 / 705},
        {"wanted straddling two monitors: pulled onto this one",
         {1920, 0, 1920, 1080},
         96,
         {1800, 600},
         {1920, 375, 1019, 705},
         1.0},
        {"no DPI known: 96", {0, 0, 1920, 1080}, 0, {50, 50}, {50, 50, 1019, 705}, 1.0},
        {"no work area known: as wanted, at the DPI's scale",
         {0, 0, 0, 0},
         144,
         {-20, 5000},
         {-20, 5000, 1528, 1057},
         1.5},
    };
    for (const Case& c : cases) {
        const pack::Placement p = PlaceWindow(c.work, c.dpi, 1019, 705, c.wanted);
        EXPECT_EQ(p.window, c.window) << c.what << ": " << p.window.left << "," << p.window.top << " " << p.window.width
                                      << "x" << p.window.height;
        // The scale is the exact ratio, not one worked back from the window's whole pixels.
        EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.what;
        // Without a work area there are no edges to stay inside, and the window keeps its wanted
        // place at -20, 5000.
        if (c.work.width > 0) {
            EXPECT_GE(p.window.left, c.work.left) << c.what;
            EXPECT_GE(p.window.top, c.work.top) << c.what;
            EXPECT_LE(p.window.left + p.window.width, c.work.left + c.work.width) << c.what;
            EXPECT_LE(p.window.top + p.window.height, c.work.top + c.work.height) << c.what;
        }
    }
}

}  // namespace
