/*
 * Tests the pack, a tree of named components, both through its own calls and through a headless
 * host that plays the user and the window thread. The fixture builds a small tree with a panel, a
 * label, a list, a timer and a tab; tests that need a tab or timer with handlers of their own
 * build a second pack. List items, list elements, pages and images are numbered from 1, and calls
 * with unknown names or positions out of range must be harmless. The last test lets four workers
 * write while one thread ticks, dumps and reads.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ui/pack/HeadlessHost.h"

using namespace pack;

namespace {

struct PackTest : ::testing::Test {
    Pack pack;
    // Declared after the pack because members are built in this order; the host is therefore bound
    // before the constructor body adds components.
    HeadlessHost host{pack};
    PackTest() {
        // The first argument names the parent, with "" for the root, so the panel is added before
        // its label.
        pack.Add("", "panel", Kind::ShapeBox, 10, 10, 200, 100);
        pack.Add("panel", "label", Kind::Label, 1, 2, 50, 20);
        pack.Add("", "list", Kind::IconList, 0, 0, 300, 300);
        pack.Add("", "timer", Kind::Timer, 0, 0, 0, 0);
        Component& tab = pack.Add("", "tab", Kind::Tab, 0, 0, 100, 100);
        tab.pageCaptions = {"a", "b"};
    }
    // The element that tests use for item images. ListClear removes elements as well as items, so
    // it has to be added again after a clear.
    ListElement Picture() {
        ListElement e;
        e.kind = 1;
        e.width = 60;
        e.height = 60;
        return e;
    }
};

TEST_F(PackTest, ListValuesFollowElementOrderAndAcceptLateElements) {
    EXPECT_EQ(pack.ListAddElement("list", Picture()), 1);
    EXPECT_EQ(pack.ListAddElement("list", ListElement{}), 2);
    EXPECT_EQ(pack.ListAddItem("list"), 1);
    EXPECT_EQ(pack.ListAddItem("list"), 2);
    // The numbers are the item and then the element: this writes the second element of the second
    // item and leaves item 1 empty.
    pack.ListSetItemText("list", 2, 2, "hero");
    EXPECT_EQ(pack.ListGetItemText("list", 2, 2), "hero");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 2), "");
    // An element added after the items (the applied badge) is usable on every item.
    EXPECT_EQ(pack.ListAddElement("list", Picture()), 3);
    pack.ListSetItemText("list", 1, 3, "late");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 3), "late");
    // Out of range: nothing happens, nothing is read.
    pack.ListSetItemText("list", 3, 1, "x");
    pack.ListSetItemText("list", 1, 4, "x");
    EXPECT_EQ(pack.ListGetItemText("list", 0, 1), "");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 0), "");
    pack.ListSelectItem("list", 2);
    EXPECT_EQ(pack.ListSelectedItem("list"), 2);
    pack.ListClear("list");
    EXPECT_EQ(pack.ListItemCount("list"), 0);
    EXPECT_EQ(pack.ListElementCount("list"), 0);
    EXPECT_EQ(pack.ListSelectedItem("list"), 0);
}

TEST_F(PackTest, PictureShownByAListOutlivesItsGroupsClear) {
    ImageGroup group;
    EXPECT_EQ(group.AddImage(Bytes{1, 2, 3}), 1);
    pack.ListAddElement("list", Picture());
    pack.ListAddItem("list");
    // The list keeps its own reference to the picture, so clearing the group drops the group's
    // entry but not the bytes on show.
    pack.ListSetItemImage("list", 1, 1, group.GetImage(1));
    group.Clear();
    EXPECT_EQ(group.Count(), 0);
    const PictureRef shown = pack.ListGetItemImage("list", 1, 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->encoded, (Bytes{1, 2, 3}));
    // Positions out of range give a picture that draws nothing, never null.
    ASSERT_TRUE(group.GetImage(5));
    EXPECT_TRUE(group.GetImage(5)->encoded.empty());
}

TEST_F(PackTest, EventsSkipDisabledComponentsAndProgramPageChanges) {
    int clicks = 0, pageChanges = 0;
    pack.Add("", "button", Kind::Button, 0, 0, 10, 10).events.click = [&] { ++clicks; };
    host.Click("button");
    pack.SetDisabled("button", true);
    host.Click("button");
    EXPECT_EQ(clicks, 1);

    Pack tabs;
    Component& tab = tabs.Add("", "tab", Kind::Tab, 0, 0, 10, 10);
    tab.pageCaptions = {"a", "b"};
    tab.events.pageChanged = [&] { ++pageChanges; };
    tabs.ChoosePage("tab", 2);
    tabs.ChoosePage("tab", 2);  // already current
    tabs.ChoosePage("tab", 3);  // no such page
    // A page set by the program changes the page without raising the event. Of the four calls only
    // the first ChoosePage counts, which leaves pageChanges at 1.
    tabs.SetCurrentPage("tab", 1);
    EXPECT_EQ(pageChanges, 1);
    EXPECT_EQ(tabs.CurrentPage("tab"), 1);
}

TEST_F(PackTest, TimersTickOnlyWhileRunningAndReachTheHost) {
    int ticks = 0;
    Pack timers;
    HeadlessHost timerHost(timers);
    timers.Add("", "t", Kind::Timer, 0, 0, 0, 0).events.tick = [&] { ++ticks; };
    // A new timer has period 0, which means stopped, and the host reports that no tick was
    // delivered.
    EXPECT_FALSE(timerHost.Tick("t"));
    timers.SetTimerPeriod("t", 1);
    EXPECT_TRUE(timerHost.Tick("t"));
    EXPECT_EQ(timerHost.timerPeriods().at("t"), 1);
    timers.SetTimerPeriod("t", 0);
    timers.RaiseTick("t");  // a tick already queued when the timer stopped
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timerHost.timerPeriods().at("t"), 0);
    timers.SetTimerPeriod("label", 5);  // not a timer
    EXPECT_EQ(timers.TimerPeriod("label"), 0);
}

TEST_F(PackTest, UnknownNamesAreIgnored) {
    pack.SetText("nothing", "x");
    pack.SetLeft("nothing", 3);
    EXPECT_EQ(pack.GetText("nothing"), "");
    EXPECT_FALSE(pack.Exists("nothing"));
    // Passes simply by returning, as there is no component to receive the click.
    host.Click("nothing");
}

TEST_F(PackTest, DumpShowsTreeAndState) {
    pack.SetText("label", "\xD6\xD0");  // 中 in code page 936
    // Position is separate from left and top: the dump below still shows 1 and 2.
    pack.SetPosition("label", 250);
    const std::string dump = pack.Dump();
    EXPECT_NE(dump.find("label kind=label left=1 top=2 width=50 height=20 disabled=0 visible=1 text=\"中\""),
              std::string::npos)
        << dump;
    EXPECT_LT(dump.find("panel kind"), dump.find("label kind"));
}

// Worker threads write labels, pictures, lists and timers while the window
// thread raises events, reads the tree and runs posted tasks.
TEST_F(PackTest, WorkersAndTheWindowThreadShareThePackSafely) {
    pack.ListAddElement("list", Picture());
    ImageGroup group;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop variable changes and ends while the thread runs;
        // the rest is shared by reference and outlives the joined workers.
        workers.emplace_back([&, w] {
            for (int i = 0; i < 2000; ++i) {
                pack.SetText("label", std::to_string(i));
                pack.SetPicture("panel", Bytes(static_cast<std::size_t>(i % 7), static_cast<std::uint8_t>(w)));
                pack.SetTimerPeriod("timer", i % 2);
                // Another worker may clear the list or the group between these calls, so the item
                // or image number can be stale when it is used. The test relies on stale positions
                // being ignored or giving an empty picture.
                const int item = pack.ListAddItem("list", false);
                pack.ListSetItemImage("list", item, 1, group.GetImage(group.AddImage(Bytes{1})));
                if (i % 100 == 0) {
                    group.Clear();
                    pack.ListClear("list");
                    pack.ListAddElement("list", Picture());
                }
                host.Post([&] { pack.SetLeft("label", 3); });
            }
        });
    }
    // Joins on a thread of its own, so that this one can go on running posted tasks and reading
    // while the workers write.
    std::thread finisher([&] {
        for (auto& t : workers) t.join();
        stop = true;
    });
    std::size_t dumped = 0;
    // At least one round even when the workers are done before this thread runs.
    do {
        host.Tick("timer");
        host.RunPosted();
        dumped += pack.Dump().size();
        pack.Read([](const Component& root) {
            for (const Component* c : root.children)
                for (const auto& item : c->items)
                    for (const auto& v : item.values)
                        if (v.picture) (void)v.picture->encoded.size();
        });
    } while (!stop);
    finisher.join();
    // Runs the tasks posted after the loop's last round.
    host.RunPosted();
    EXPECT_GT(dumped, 0u);
    EXPECT_EQ(pack.Left("label"), 3);
    // Each worker's last write is "1999", so the result is the same whichever of them finishes
    // last.
    EXPECT_EQ(pack.GetText("label"), "1999");
}

}  // namespace
