// The dump tells the end-to-end scripts where to click: a point worked out
// from a line of it, as tests/e2e/lib.sh works it out, must hit the component,
// the item or the page header it was meant for.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pack/Geometry.h"
#include "pack/Pack.h"

using namespace pack;

namespace {

// A panel at (10, 20) holding a tab at (5, 5) whose headers are 40 × 20 from
// y 10; on the tab's first page a list at (50, 40), 150 × 60, of 7 items in
// cells of 40 × 30, scrolled by 10 (rows at list y -6, 24 and 54: only the
// middle row is wholly in view); a label at (60, 8) in the panel, whose text
// looks like the fields that follow it.
struct DumpTest : ::testing::Test {
    Pack pack;
    DumpTest() {
        pack.Add("", "panel", Kind::ShapeBox, 10, 20, 400, 300);
        Component& tab = pack.Add("panel", "tab", Kind::Tab, 5, 5, 300, 200);
        tab.pageCaptions = {"a", "b", "c"};
        tab.headerTop = 10;
        tab.headerWidth = 40;
        tab.headerHeight = 20;
        Component& list = pack.Add("tab", "list", Kind::IconList, 50, 40, 150, 60, 1);
        list.itemWidth = 40;
        list.itemHeight = 30;
        for (int i = 0; i < 7; ++i) pack.ListAddItem("list");
        pack.ListScrollTo("list", 10);
        pack.Add("panel", "label", Kind::Label, 60, 8, 30, 10).text = "x=0 y=0 cells=0,0,1,1,1";
    }

    // The line of `name`, without its text.
    std::string Line(const std::string& name) {
        const std::string dump = pack.Dump();
        const std::size_t at = dump.find("\n" + name + " kind=");
        EXPECT_NE(at, std::string::npos) << dump;
        std::string line = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
        const std::size_t text = line.find(" text=\"");
        const std::size_t end = line.find('"', text + 7);
        return line.erase(text, end + 1 - text);
    }
    // Reads the fields of `format` from the line, where its first key is.
    template <typename... Values>
    int Field(const std::string& line, const std::string& format, Values*... values) {
        const std::size_t at = line.find(" " + format.substr(0, format.find('=') + 1));
        return at == std::string::npos ? 0 : std::sscanf(line.c_str() + at + 1, format.c_str(), values...);
    }
    Hit At(int x, int y) {
        Hit hit;
        Text name;
        pack.Read([&](const Component& root) {
            hit = HitTest(root, {x, y});
            if (hit.component) name = hit.component->name;
        });
        hit.component = nullptr;
        hitName = name;
        return hit;
    }
    Text hitName;
};

TEST_F(DumpTest, PlacesInTheDumpHitWhatTheyName) {
    int x = 0, y = 0, shown = 0;
    const std::string label = Line("label");
    ASSERT_EQ(Field(label, "x=%d y=%d shown=%d", &x, &y, &shown), 3) << label;
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 28);
    EXPECT_EQ(shown, 1);
    At(x + 15, y + 5);
    EXPECT_EQ(hitName, "label");

    int left = 0, top = 0, width = 0, height = 0, count = 0;
    const std::string tab = Line("tab");
    ASSERT_EQ(Field(tab, "headers=%d,%d,%d,%d,%d", &left, &top, &width, &height, &count), 5) << tab;
    EXPECT_EQ(count, 3);
    for (int n = 1; n <= count; ++n) {
        EXPECT_EQ(At(left + width / 2, top + (n - 1) * height + height / 2).header, n) << n;
        EXPECT_EQ(hitName, "tab");
    }

    int columns = 0, scroll = 0, from = 0, to = 0;
    const std::string list = Line("list");
    ASSERT_EQ(Field(list, "cells=%d,%d,%d,%d,%d", &left, &top, &width, &height, &columns), 5) << list;
    ASSERT_EQ(Field(list, "scroll=%d in-view=%d-%d", &scroll, &from, &to), 3) << list;
    EXPECT_EQ(scroll, 10);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 6);
    for (int k = from; k <= to; ++k) {
        const int cx = left + (k - 1) % columns * width + width / 2;
        const int cy = top + (k - 1) / columns * height + height / 2;
        EXPECT_EQ(At(cx, cy).item, k) << k;
        EXPECT_EQ(hitName, "list");
    }

    // A list on the tab's hidden page is not shown, nor what it holds.
    pack.SetCurrentPage("tab", 2);
    ASSERT_EQ(Field(Line("list"), "x=%d y=%d shown=%d", &x, &y, &shown), 3);
    EXPECT_EQ(shown, 0);
}

TEST_F(DumpTest, AListScrolledToTheEndShowsItsLastItems) {
    pack.ListScrollTo("list", 500);
    int from = 0, to = 0, scroll = 0;
    ASSERT_EQ(Field(Line("list"), "scroll=%d in-view=%d-%d", &scroll, &from, &to), 3);
    EXPECT_EQ(scroll, 3 * 30 + 8 - 60);
    EXPECT_EQ(from, 7);  // the row above is 4 units out of view
    EXPECT_EQ(to, 7);
}

// A badge is a picture element of an icon list: the dump names the items
// that draw a picture there, in ranges.
TEST_F(DumpTest, PicturedItemsShowPerPictureElement) {
    ListElement text, picture;
    picture.kind = 1;
    pack.ListAddElement("list", text);
    pack.ListAddElement("list", picture);
    const PictureRef badge = MakePicture(Bytes{1, 2});
    for (int item : {1, 2, 3, 5, 7}) pack.ListSetItemImage("list", item, 2, badge);
    pack.ListSetItemImage("list", 6, 2, MakePicture(Bytes()));  // nothing to draw
    EXPECT_NE(Line("list").find(" selected=0 pictured2=1-3,5,7 x="), std::string::npos) << Line("list");
    for (int item : {1, 2, 3, 5, 7}) pack.ListSetItemImage("list", item, 2, nullptr);
    EXPECT_NE(Line("list").find(" pictured2=- "), std::string::npos) << Line("list");
}

}  // namespace
