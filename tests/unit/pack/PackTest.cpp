/*
 * Drives a Pack by component name and checks what comes back through its getters, its dump, its
 * tree reader and the handlers hung on components. A headless host stands in for the window: it
 * clicks, ticks timers and runs the tasks that other threads post. Both share the one pack, and
 * the thread that makes the host becomes the window thread, which the threading tests at the end
 * depend on. Those tests first hammer the pack from several workers, then count the calls made off
 * the window thread.
 */
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "pack/HeadlessHost.h"

using namespace pack;

namespace {

// The host is declared after the pack because it takes a reference to it: it is built second and
// destroyed first, so it does not outlive what it points at. The label sits inside the panel, so a
// change to the label can be seen in its parent as well. The tab has two captions and so two
// pages.
struct PackTest : ::testing::Test {
    Pack pack;
    HeadlessHost host{pack};
    PackTest() {
        pack.Add("", "panel", Kind::ShapeBox, 10, 10, 200, 100);
        pack.Add("panel", "label", Kind::Label, 1, 2, 50, 20);
        pack.Add("", "list", Kind::IconList, 0, 0, 300, 300);
        pack.Add("", "timer", Kind::Timer, 0, 0, 0, 0);
        Component& tab = pack.Add("", "tab", Kind::Tab, 0, 0, 100, 100);
        tab.pageCaptions = {"a", "b"};
    }
    // Kind 1 makes the element a picture; a default ListElement is a text element.
    ListElement Picture() {
        ListElement e;
        e.kind = 1;
        e.width = 60;
        e.height = 60;
        return e;
    }
};

// Elements and items are both numbered from 1 in the order they were added, and the add calls
// return that number.
TEST_F(PackTest, ListValuesFollowElementOrderAndAcceptLateElements) {
    EXPECT_EQ(pack.ListAddElement("list", Picture()), 1);
    EXPECT_EQ(pack.ListAddElement("list", ListElement{}), 2);
    EXPECT_EQ(pack.ListAddItem("list"), 1);
    EXPECT_EQ(pack.ListAddItem("list"), 2);
    pack.ListSetItemText("list", 2, 2, "hero");
    EXPECT_EQ(pack.ListGetItemText("list", 2, 2), "hero");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 2), "");
    // An element added after the items (the applied badge) is usable on every item.
    EXPECT_EQ(pack.ListAddElement("list", Picture()), 3);
    pack.ListSetItemText("list", 1, 3, "late");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 3), "late");
    // Out of range: nothing happens, nothing is read.
    pack.ListSetItemText("list", 3, 1, "x");
    // Item 1 exists but has only three elements, so element 4 is as much out of range as item 3
    // above.
    pack.ListSetItemText("list", 1, 4, "x");
    // Numbering starts at 1, so 0 is out of range for an item and for an element, and reads as
    // empty text.
    EXPECT_EQ(pack.ListGetItemText("list", 0, 1), "");
    EXPECT_EQ(pack.ListGetItemText("list", 1, 0), "");
    pack.ListSelectItem("list", 2);
    EXPECT_EQ(pack.ListSelectedItem("list"), 2);
    // Clearing drops the elements along with the items and the selection, so a list must be given
    // its elements again before its items can hold values.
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
    // The list holds its own reference to the picture, so emptying the group next takes away the
    // group's hold on it but not the bytes.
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
    // The handler is set on the reference that Add returns. Of the two clicks only the one before
    // the button is disabled reaches it.
    pack.Add("", "button", Kind::Button, 0, 0, 10, 10).events.click = [&] { ++clicks; };
    host.Click("button");
    pack.SetDisabled("button", true);
    host.Click("button");
    EXPECT_EQ(clicks, 1);

    // This pack has no host: page events come from the pack itself.
    Pack tabs;
    Component& tab = tabs.Add("", "tab", Kind::Tab, 0, 0, 10, 10);
    tab.pageCaptions = {"a", "b"};
    tab.events.pageChanged = [&] { ++pageChanges; };
    tabs.ChoosePage("tab", 2);
    tabs.ChoosePage("tab", 2);  // already current
    tabs.ChoosePage("tab", 3);  // no such page
    tabs.SetCurrentPage("tab", 1);
    // Of the four calls only the first counts: page 2 is then current, page 3 does not exist, and
    // SetCurrentPage moves the tab back to page 1 without raising the event.
    EXPECT_EQ(pageChanges, 1);
    EXPECT_EQ(tabs.CurrentPage("tab"), 1);
}

TEST_F(PackTest, TimersTickOnlyWhileRunningAndReachTheHost) {
    int ticks = 0;
    Pack timers;
    HeadlessHost timerHost(timers);
    timers.Add("", "t", Kind::Timer, 0, 0, 0, 0).events.tick = [&] { ++ticks; };
    // A timer has no period until one is set, so the host's tick is refused and the handler is not
    // run.
    EXPECT_FALSE(timerHost.Tick("t"));
    timers.SetTimerPeriod("t", 1);
    EXPECT_TRUE(timerHost.Tick("t"));
    EXPECT_EQ(timerHost.timerPeriods().at("t"), 1);
    timers.SetTimerPeriod("t", 0);
    // RaiseTick goes straight to the pack, past the host, so it is the pack that has to drop the
    // late tick; the count stays at the 1 from the running timer.
    timers.RaiseTick("t");  // a tick already queued when the timer stopped
    EXPECT_EQ(ticks, 1);
    // Stopping reaches the host as a period of 0 and the entry stays in its map; at() would throw
    // if it were removed.
    EXPECT_EQ(timerHost.timerPeriods().at("t"), 0);
    timers.SetTimerPeriod("label", 5);  // not a timer
    EXPECT_EQ(timers.TimerPeriod("label"), 0);
}

// Setting a value under an unknown name must not create the component, hence the Exists check
// after the setters.
TEST_F(PackTest, UnknownNamesAreIgnored) {
    pack.SetText("nothing", "x");
    pack.SetLeft("nothing", 3);
    EXPECT_EQ(pack.GetText("nothing"), "");
    EXPECT_FALSE(pack.Exists("nothing"));
    host.Click("nothing");
}

TEST_F(PackTest, DumpShowsTreeAndState) {
    pack.SetText("label", "\xD6\xD0");  // 中 in code page 936
    // Position is separate from the left and top coordinates: the dump below still has left=1
    // top=2, which are relative to the panel.
    pack.SetPosition("label", 250);
    const std::string dump = pack.Dump();
    EXPECT_NE(dump.find("label kind=label left=1 top=2 width=50 height=20 disabled=0 visible=1 text=\"中\""),
              std::string::npos)
        << dump;
    // A parent's line comes before those of its children.
    EXPECT_LT(dump.find("panel kind"), dump.find("label kind"));
}

// The renderer redraws a component's kept drawing exactly when its revision
// moves: on a change of its look or of anything drawn inside it, never on its
// own move, on a value set again, or on state nobody sees.
TEST_F(PackTest, RevisionMovesWithTheLookOnly) {
    // Walks the whole tree inside Read and gives the named component's revision, or 0 if the name
    // is not found. The walker is a std::function so that it can call itself.
    const auto revision = [&](const Text& name) {
        std::uint64_t value = 0;
        std::function<void(const Component&)> find = [&](const Component& c) {
            if (c.name == name) value = c.revision;
            for (const Component* child : c.children) find(*child);
        };
        pack.Read(find);
        return value;
    };
    const PictureRef picture = MakePicture(Bytes{1});
    struct Step {
        const char* what;
        std::function<void()> change;
        bool label, panel, list, tab;  // whose revision moves
    };
    // The steps build on one another, so their order matters. Setting an item's text, for example,
    // changes nothing while the list has no element to hold it, and moves the revision once one is
    // added. Wherever the label's revision moves the panel's moves too, because the panel draws
    // the label.
    const Step steps[] = {
        {"label's text", [&] { pack.SetText("label", "x"); }, true, true, false, false},
        {"the same text again", [&] { pack.SetText("label", "x"); }, false, false, false, false},
        {"label moved inside its panel", [&] { pack.SetLeft("label", 5); }, false, true, false, false},
        {"panel moved", [&] { pack.SetTop("panel", 40); }, false, false, false, false},
        {"label's colour", [&] { pack.SetTextColour("label", 0x123456); }, true, true, false, false},
        {"label disabled", [&] { pack.SetDisabled("label", true); }, true, true, false, false},
        {"label hidden", [&] { pack.SetVisible("label", false); }, true, true, false, false},
        {"panel's picture", [&] { pack.SetPicture("panel", picture); }, false, true, false, false},
        {"the same picture again", [&] { pack.SetPicture("panel", picture); }, false, false, false, false},
        {"typed text", [&] { pack.TakeEditText("label", "typed"); }, true, true, false, false},
        {"focus, timer, refresh",
         [&] {
             // None of these changes what is drawn: asking for a refresh does not move the
             // revision by itself.
             pack.SetFocus("label");
             pack.SetTimerPeriod("timer", 5);
             pack.ListRefresh("list");
         },
         false, false, false, false},
        {"item added without a redraw", [&] { pack.ListAddItem("list", false); }, false, false, true, false},
        {"item's text", [&] { pack.ListSetItemText("list", 1, 1, "a"); }, false, false, false, false},
        {"element added", [&] { pack.ListAddElement("list", ListElement{}); }, false, false, true, false},
        {"item's text, now that it has one", [&] { pack.ListSetItemText("list", 1, 1, "a"); }, false, false, true,
         false},
        {"item selected", [&] { pack.ListSelectItem("list", 1); }, false, false, true, false},
        {"the same item selected", [&] { pack.ListSelectItem("list", 1); }, false, false, false, false},
        {"scrolled to where it is", [&] { pack.ListScrollTo("list", 0); }, false, false, false, false},
        {"scrolled", [&] { pack.ListScrollTo("list", 8); }, false, false, true, false},
        {"page chosen", [&] { pack.ChoosePage("tab", 2); }, false, false, false, true},
        {"child added to the panel", [&] { pack.Add("panel", "new", Kind::Label, 0, 0, 5, 5); }, false, true, false,
         false},
    };
    for (const Step& step : steps) {
        // All four are taken before the change, so a step that touches a component it should leave
        // alone fails as well.
        const std::uint64_t label = revision("label"), panel = revision("panel"), list = revision("list"),
                            tab = revision("tab");
        step.change();
        EXPECT_EQ(revision("label") != label, step.label) << step.what;
        EXPECT_EQ(revision("panel") != panel, step.panel) << step.what;
        EXPECT_EQ(revision("list") != list, step.list) << step.what;
        EXPECT_EQ(revision("tab") != tab, step.tab) << step.what;
    }
    // A component made later, even after a clear (which may give it the
    // address of a component gone), never carries a revision an earlier one
    // had: the window's layers are found by address and revision.
    const std::uint64_t before = revision("label");
    pack.Clear();
    // Greater, not merely different: the numbering carries on across Clear instead of starting
    // again.
    EXPECT_GT(pack.Add("", "label", Kind::Label, 0, 0, 1, 1).revision, before);
}

// Worker threads write labels, pictures, lists and timers while the window
// thread raises events, reads the tree and runs posted tasks.
TEST_F(PackTest, WorkersAndTheWindowThreadShareThePackSafely) {
    pack.ListAddElement("list", Picture());
    ImageGroup group;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 2000; ++i) {
                pack.SetText("label", std::to_string(i));
                // Sizes run from 0 to 6 bytes, so empty pictures are among those written.
                pack.SetPicture("panel", Bytes(static_cast<std::size_t>(i % 7), static_cast<std::uint8_t>(w)));
                pack.SetTimerPeriod("timer", i % 2);
                // Another worker may clear the list or the group before the next line runs, so the
                // item number and the image position can be stale by then; both calls have to cope
                // with that.
                const int item = pack.ListAddItem("list", false);
                pack.ListSetItemImage("list", item, 1, group.GetImage(group.AddImage(Bytes{1})));
                if (i % 100 == 0) {
                    group.Clear();
                    pack.ListClear("list");
                    pack.ListAddElement("list", Picture());
                }
                // The task refers only to the fixture's pack, which outlives the worker that
                // posted it.
                host.Post([&] { pack.SetLeft("label", 3); });
            }
        });
    }
    // Joining happens on a thread of its own so that this one, the window thread, stays free to
    // work against the workers. The flag is set only after the last of them has ended.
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
    // Tasks may have been posted after the loop's last RunPosted. Once the finisher is joined no
    // more can arrive, so the final run empties the queue.
    finisher.join();
    host.RunPosted();
    EXPECT_GT(dumped, 0u);
    EXPECT_EQ(pack.Left("label"), 3);
    // Each worker's last text is 1999, so whichever worker writes last leaves that value.
    EXPECT_EQ(pack.GetText("label"), "1999");
}

// Testing mode: the program's workers must post their changes; a direct call
// from a worker while the window is attached is counted and named.
TEST_F(PackTest, OffThreadCallsAreCountedAndNamedInTestingMode) {
    // Joins at once, so the call is finished before the next check and nothing runs side by side.
    const auto onWorker = [](const std::function<void()>& call) { std::thread(call).join(); };
    onWorker([&] { pack.SetText("label", "before"); });
    EXPECT_EQ(pack.OffThreadCalls(), 0) << "counted with testing mode off";

    pack.CountOffThreadCalls();
    pack.SetText("label", "window thread");
    // Post itself is not counted, and its task runs inside RunPosted on the window thread, so the
    // change is not counted either.
    onWorker([&] { pack.Post([&] { pack.SetText("label", "posted"); }); });
    EXPECT_EQ(host.RunPosted(), 1);
    EXPECT_EQ(pack.GetText("label"), "posted");
    EXPECT_EQ(pack.OffThreadCalls(), 0);
    EXPECT_EQ(pack.FirstOffThreadCall(), "");

    onWorker([&] {
        pack.SetText("label", "direct");
        pack.SetVisible("label", false);
    });
    // Calls are counted, not threads: one worker made two. The name kept is that of the first.
    EXPECT_EQ(pack.OffThreadCalls(), 2);
    EXPECT_EQ(pack.FirstOffThreadCall(), "SetText");
}

// Each kind of operation is counted under its own name: setters, getters,
// list operations, events, reading the tree.
TEST(PackThreads, EveryKindOfOperationIsCountedOffTheWindowThread) {
    // Dump is counted as Read, and a call is counted even when it finds no handler, item or
    // component to work on.
    const std::pair<const char*, std::function<void(Pack&)>> cases[] = {
        {"SetText", [](Pack& p) { p.SetText("label", "x"); }},
        {"GetText", [](Pack& p) { (void)p.GetText("label"); }},
        {"SetTimerPeriod", [](Pack& p) { p.SetTimerPeriod("timer", 5); }},
        {"ListAddItem", [](Pack& p) { p.ListAddItem("list"); }},
        {"ListGetItemText", [](Pack& p) { (void)p.ListGetItemText("list", 1, 1); }},
        {"RaiseClick", [](Pack& p) { p.RaiseClick("label"); }},
        {"RaiseFocus", [](Pack& p) { p.RaiseFocus("label", kFocusGained); }},
        {"Read", [](Pack& p) { (void)p.Dump(); }},
        {"Exists", [](Pack& p) { (void)p.Exists("nothing"); }},
    };
    // A fresh pack for each case starts the count at 0 and leaves the first name unset.
    for (const auto& [name, call] : cases) {
        Pack pack;
        pack.Add("", "label", Kind::Label, 0, 0, 10, 10);
        pack.Add("", "list", Kind::IconList, 0, 0, 10, 10);
        pack.Add("", "timer", Kind::Timer, 0, 0, 0, 0);
        pack.CountOffThreadCalls();
        HeadlessHost host(pack);
        // std::thread copies its arguments; std::ref makes the call reach this pack.
        std::thread(call, std::ref(pack)).join();
        // Exactly one, so an operation that uses others inside is still counted once.
        EXPECT_EQ(pack.OffThreadCalls(), 1) << name;
        EXPECT_EQ(pack.FirstOffThreadCall(), name);
    }
}

// The window thread is whichever attached the host; with none attached no
// call is off the window thread.
TEST(PackThreads, TheWindowThreadIsTheOneThatAttached) {
    Pack pack;
    pack.Add("", "label", Kind::Label, 0, 0, 10, 10);
    pack.CountOffThreadCalls();
    std::thread([&] { pack.SetText("label", "no window"); }).join();
    EXPECT_EQ(pack.OffThreadCalls(), 0);

    std::unique_ptr<HeadlessHost> host;
    // The host is made on a thread that has already ended, which leaves the test's own thread off
    // the window thread.
    std::thread([&] { host = std::make_unique<HeadlessHost>(pack); }).join();
    pack.SetText("label", "from the test's thread");
    EXPECT_EQ(pack.OffThreadCalls(), 1);
    // Destroying the host detaches it: the count so far is kept, but later calls no longer add to
    // it.
    host.reset();
    pack.SetText("label", "after the window");
    EXPECT_EQ(pack.OffThreadCalls(), 1);
}

}  // namespace
