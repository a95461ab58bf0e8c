// Where the pack's parts are: one hit test for every host, checked point by
// point on a small scrolled list and a tab, and the same rule driving the
// headless host's clicks.
#include <gtest/gtest.h>

#include "pack/Geometry.h"
#include "pack/HeadlessHost.h"
#include "pack/Pointer.h"
#include "platform/Dialogs.h"

using namespace pack;

namespace {

// A list of 7 items at (20, 30), 150 × 60, cells of 40 × 30: three columns
// centred left of the scroll bar's room (x 10–130), the scroll bar's zone from
// x 136; rows at y 4, 34 and 64 scrolled up by 10, the last row holding item 7
// only. Below it a list whose 2 items fit: no scroll bar, so its columns are
// centred in its whole width (x 15–135). At (200, 0) a tab
// whose headers are 40 × 20 from y 10, with a label on its hidden page 2.
struct GeometryTest : ::testing::Test {
    Pack pack;
    HeadlessHost host{pack};
    Component* list;
    Component* tab;
    GeometryTest() {
        list = &pack.Add("", "list", Kind::IconList, 20, 30, 150, 60);
        list->itemWidth = 40;
        list->itemHeight = 30;
        for (int i = 0; i < 7; ++i) pack.ListAddItem("list");
        pack.ListScrollTo("list", 10);
        Component& fits = pack.Add("", "fits", Kind::IconList, 20, 100, 150, 60);
        fits.itemWidth = 40;
        fits.itemHeight = 30;
        pack.ListAddItem("fits");
        pack.ListAddItem("fits");
        tab = &pack.Add("", "tab", Kind::Tab, 200, 0, 100, 100);
        tab->pageCaptions = {"a", "b"};
        tab->headerTop = 10;
        tab->headerWidth = 40;
        tab->headerHeight = 20;
        pack.Add("tab", "page2", Kind::Label, 60, 20, 30, 30, 2);
    }
    struct Seen {
        Text name;
        int item = 0, header = 0;
        bool scrollBar = false;
    };
    Seen At(int x, int y) {
        Seen seen;
        pack.Read([&](const Component& root) {
            const Hit hit = HitTest(root, {x, y});
            if (hit.component) seen.name = hit.component->name;
            seen.item = hit.item;
            seen.header = hit.header;
            seen.scrollBar = hit.scrollBar;
        });
        return seen;
    }
};

TEST_F(GeometryTest, HitTestFindsItemsScrollBarHeadersOrNothing) {
    struct Case {
        const char* what;
        int x, y;  // window coordinates
        Seen expected;
    };
    const Case cases[] = {
        {"left margin", 20 + 3, 30 + 20, {"list", 0, 0, false}},
        {"left of the centred columns", 20 + 9, 30 + 20, {"list", 0, 0, false}},
        {"first cell, its top margin scrolled away", 20 + 10, 30 + 0, {"list", 1, 0, false}},
        {"second column", 20 + 50, 30 + 10, {"list", 2, 0, false}},
        {"last pixel of the first cell", 20 + 49, 30 + 23, {"list", 1, 0, false}},
        {"second row, moved up by the scroll", 20 + 11, 30 + 24, {"list", 4, 0, false}},
        {"partial last row: its item", 20 + 11, 30 + 54, {"list", 7, 0, false}},
        {"partial last row: past its item", 20 + 51, 30 + 54, {"list", 0, 0, false}},
        {"right of the last column", 20 + 130, 30 + 20, {"list", 0, 0, false}},
        {"scroll bar", 20 + 140, 30 + 20, {"list", 0, 0, true}},
        {"scroll bar's first pixel", 20 + 136, 30 + 59, {"list", 0, 0, true}},
        {"right of the list", 20 + 150, 30 + 20, {"", 0, 0, false}},
        {"below the list", 20 + 5, 30 + 60, {"", 0, 0, false}},
        {"no scroll bar when the items fit", 20 + 140, 100 + 10, {"fits", 0, 0, false}},
        {"list that fits: left of its columns", 20 + 14, 100 + 10, {"fits", 0, 0, false}},
        {"list that fits: first item", 20 + 15, 100 + 10, {"fits", 1, 0, false}},
        {"list that fits: second item", 20 + 56, 100 + 10, {"fits", 2, 0, false}},
        {"tab header 1", 200 + 5, 10, {"tab", 0, 1, false}},
        {"tab header 2", 200 + 39, 10 + 39, {"tab", 0, 2, false}},
        {"tab header column above the headers", 200 + 5, 5, {"tab", 0, 0, false}},
        {"tab header column below the headers", 200 + 5, 10 + 40, {"tab", 0, 0, false}},
        {"tab page: transparent", 200 + 45, 10, {"", 0, 0, false}},
        {"label on the tab's hidden page", 200 + 70, 30, {"", 0, 0, false}},
    };
    for (const Case& c : cases) {
        const Seen seen = At(c.x, c.y);
        EXPECT_EQ(seen.name, c.expected.name) << c.what;
        EXPECT_EQ(seen.item, c.expected.item) << c.what;
        EXPECT_EQ(seen.header, c.expected.header) << c.what;
        EXPECT_EQ(seen.scrollBar, c.expected.scrollBar) << c.what;
    }
    pack.SetCurrentPage("tab", 2);
    EXPECT_EQ(At(200 + 70, 30).name, "page2");
}

TEST_F(GeometryTest, CellsFollowTheGridTheScrollAndThePartialLastRow) {
    pack.Read([&](const Component&) {
        const ListGrid grid = GridOf(*list);
        EXPECT_EQ(grid.columns, 3);
        EXPECT_EQ(grid.left, 10);
        EXPECT_EQ(grid.contentHeight, 3 * 30 + 8);
        EXPECT_EQ(grid.scrollLimit, 3 * 30 + 8 - 60);
        EXPECT_EQ(grid.scroll, 10);
        EXPECT_EQ(CellRect(grid, 1), (Rect{10, 4 - 10, 40, 30}));
        EXPECT_EQ(CellRect(grid, 6), (Rect{10 + 80, 4 + 30 - 10, 40, 30}));
        EXPECT_EQ(CellRect(grid, 7), (Rect{10, 4 + 60 - 10, 40, 30}));
    });
    // A scroll past the end is shown as the end.
    pack.ListScrollTo("list", 500);
    pack.Read([&](const Component&) { EXPECT_EQ(GridOf(*list).scroll, 38); });
    // Without a set size the cell is the elements' extent plus a margin, for
    // the model's answer as for the grid.
    ListElement picture;
    picture.left = 2;
    picture.width = 60;
    picture.height = 50;
    pack.Add("", "plain", Kind::IconList, 0, 0, 300, 300);
    pack.ListAddElement("plain", picture);
    int width = 0, height = 0;
    pack.ListCellSize("plain", width, height);
    EXPECT_EQ(width, 68);
    EXPECT_EQ(height, 56);
    pack.Read([](const Component& root) {
        const ListGrid grid = GridOf(*root.children.back());
        EXPECT_EQ(grid.cellWidth, 68);
        // Nothing overflows: the scroll bar's room goes to the columns.
        EXPECT_EQ(grid.columns, (300 - 8) / 68);
        EXPECT_EQ(grid.left, 4 + (300 - 8 - 4 * 68) / 2);
    });
}

// The headless host's click at a point raises what the window's would.
TEST_F(GeometryTest, ClicksAtAPointRaiseTheEventsOfThePartHit) {
    std::vector<std::string> events;
    int pageChanges = 0;
    list->events.leftDown = [&] { events.push_back("down"); };
    list->events.leftUp = [&] { events.push_back("up"); };
    list->events.click = [&] { events.push_back("click"); };
    list->events.itemClick = [&](int item) { events.push_back("item " + std::to_string(item)); };
    tab->events.pageChanged = [&] { ++pageChanges; };
    tab->events.click = [&] { events.push_back("tab click"); };

    host.ClickAt(20 + 50, 30 + 10);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click", "item 2"}));
    events.clear();
    host.ClickAt(20 + 51, 30 + 54);  // past the last item: the list, no item
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
    events.clear();
    // The scroll bar drags the list to the point's share of its height, and nothing is clicked.
    host.ClickAt(20 + 140, 30 + 59);
    EXPECT_TRUE(events.empty());
    pack.Read([&](const Component&) { EXPECT_EQ(list->scrollTop, 37); });
    // A tab header chooses its page and is no click.
    host.ClickAt(200 + 5, 10 + 25);
    EXPECT_EQ(pack.CurrentPage("tab"), 2);
    EXPECT_EQ(pageChanges, 1);
    EXPECT_TRUE(events.empty());
    host.ClickAt(200 + 50, 10);  // the transparent page: nothing
    EXPECT_TRUE(events.empty());
}

// A release raises something only for a press this pointer saw and no dialog
// interrupted: the click that dismisses a box is the box's, and a banner
// that acts on left-up alone must not take it.
TEST_F(GeometryTest, ReleaseWithoutAnUninterruptedPressRaisesNothing) {
    std::vector<std::string> events;
    bool boxOnPress = false;
    platform::DialogStandIn dialogs;
    dialogs.messageBox = [](const Text&, const Text&, unsigned) { return platform::kIdOk; };
    platform::SetDialogStandIn(&dialogs);
    list->events.leftDown = [&] {
        if (boxOnPress) platform::ShowMessageBox("box", "", platform::kMbOk);
    };
    list->events.leftUp = [&] { events.push_back("up"); };
    list->events.click = [&] { events.push_back("click"); };
    list->events.itemClick = [&](int item) { events.push_back("item " + std::to_string(item)); };
    Pointer pointer(pack, [] {});
    const Point item2 = {20 + 50, 30 + 10};  // as in the hit-test table above

    pointer.Up(item2);  // no press at all
    EXPECT_TRUE(events.empty());
    pointer.Down(item2);  // a box raised by another thread comes and goes
    platform::ShowMessageBox("box", "", platform::kMbOk);
    pointer.Up(item2);
    EXPECT_TRUE(events.empty());
    pointer.Up(item2);  // the release is not kept for later
    EXPECT_TRUE(events.empty());
    boxOnPress = true;  // the press's own handler shows a box
    pointer.Down(item2);
    pointer.Up(item2);
    EXPECT_TRUE(events.empty());
    boxOnPress = false;  // and the next whole click is a click again
    pointer.Down(item2);
    pointer.Up(item2);
    EXPECT_EQ(events, (std::vector<std::string>{"up", "click", "item 2"}));
    platform::SetDialogStandIn(nullptr);
}

}  // namespace
