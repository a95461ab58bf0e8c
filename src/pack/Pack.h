// The component pack: every control of a window by its layout name, with the
// operations the program's handlers use and the events they receive.
//
// Threads: every operation may be called from any thread. The model sits
// behind one lock, so a worker's write is at once visible to a later read;
// what the system must do about it (repainting, a window timer, the text of a
// real edit control) the host carries out on the window thread. Events and
// timer ticks are raised on the window thread only (by the renderer or the
// headless driver), and handlers run without the lock held.
//
// The program itself does not lean on that: its workers post their changes
// to the window thread (Post). Testing mode checks it by counting the calls
// that do not (CountOffThreadCalls).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pack/Component.h"
#include "pack/Host.h"

namespace pack {

class Pack {
public:
    Pack();
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    // ---- Building (window thread, before the window is shown) ----
    // Adds a component under `parent` ("" for the window); children are added
    // topmost first. Returns it for further set-up.
    Component& Add(const Text& parent, const Text& name, Kind kind, int left, int top, int width, int height,
                   int page = 0);
    Component& Root() { return *root_; }
    // Removes every component (tests rebuild a layout).
    void Clear();
    void SetTitle(const Text& title);
    Text Title() const;

    // The renderer or driver; nullptr detaches. After Detach no host call runs.
    // The calling thread is the window thread while the host stays attached.
    void Attach(Host* host);

    // ---- Checking the threads (testing mode) ----
    // From now on, counts every operation on the model called while a host
    // is attached from another thread than the window thread (Post is not
    // one, and neither is a posted task, which runs on the window thread).
    // Off, it costs one test of a flag per call; on, one thread-id compare.
    void CountOffThreadCalls();
    int OffThreadCalls() const { return offThreadCalls_.load(); }
    // The first counted operation's name ("SetText"), to find its caller;
    // empty when none was counted.
    Text FirstOffThreadCall() const;

    // ---- Properties (any thread) ----
    bool Exists(const Text& name) const;
    int Left(const Text& name) const;
    int Top(const Text& name) const;
    void SetLeft(const Text& name, int left);
    void SetTop(const Text& name, int top);
    bool Disabled(const Text& name) const;
    void SetDisabled(const Text& name, bool disabled);
    bool Visible(const Text& name) const;
    void SetVisible(const Text& name, bool visible);
    Text GetText(const Text& name) const;
    void SetText(const Text& name, const Text& text);
    Text Tooltip(const Text& name) const;
    void SetTooltip(const Text& name, const Text& tooltip);
    std::uint32_t TextColour(const Text& name) const;
    void SetTextColour(const Text& name, std::uint32_t colour);
    bool Bold(const Text& name) const;
    void SetBold(const Text& name, bool bold);
    // Edit box: selects its whole text, so that typing replaces it.
    void SelectAllText(const Text& name);
    int TextSelections(const Text& name) const;
    PictureRef GetPicture(const Text& name) const;
    void SetPicture(const Text& name, const Bytes& encoded);
    void SetPicture(const Text& name, PictureRef picture);
    int CurrentPage(const Text& name) const;
    // A page change the program makes itself: no page-changed event.
    void SetCurrentPage(const Text& name, int page);
    int Position(const Text& name) const;
    void SetPosition(const Text& name, int position);
    void SetFocus(const Text& name);
    Text FocusedName() const;

    // ---- Timers (时钟, any thread) ----
    int TimerPeriod(const Text& name) const;
    void SetTimerPeriod(const Text& name, int milliseconds);

    // ---- Icon list box (图标列表框EX, any thread) ----
    void ListClear(const Text& name);
    int ListAddElement(const Text& name, const ListElement& element);
    int ListAddItem(const Text& name, bool redraw = true);
    void ListSetItemText(const Text& name, int item, int element, const Text& text, bool redraw = true);
    void ListSetItemImage(const Text& name, int item, int element, PictureRef picture, bool redraw = true);
    Text ListGetItemText(const Text& name, int item, int element) const;
    PictureRef ListGetItemImage(const Text& name, int item, int element) const;
    void ListSelectItem(const Text& name, int item, bool selected = true, bool redraw = false);
    int ListSelectedItem(const Text& name) const;
    int ListItemCount(const Text& name) const;
    int ListElementCount(const Text& name) const;
    void ListRefresh(const Text& name);
    // Cell size of the grid, from the elements unless set.
    void ListCellSize(const Text& name, int& width, int& height) const;
    void ListScrollTo(const Text& name, int top);

    // ---- Input (window thread: the renderer and the headless driver) ----
    void RaiseClick(const Text& name);
    void RaiseMouseEnter(const Text& name);
    void RaiseMouseLeave(const Text& name);
    void RaiseLeftDown(const Text& name);
    void RaiseLeftUp(const Text& name);
    void RaiseKey(const Text& name, int code);
    void RaiseFocus(const Text& name, int state);
    void RaiseItemClick(const Text& name, int item);
    // The user chose page `page` of a tab: sets it and raises page-changed.
    void ChoosePage(const Text& name, int page);
    void RaiseTick(const Text& name);
    // The user typed in an edit box: the text is taken without echoing it back.
    void TakeEditText(const Text& name, const Text& text);
    Host* host() const { return host_; }
    // Hands `task` to the window thread; false when no window is attached.
    // Any thread: the host cannot go away meanwhile.
    bool Post(std::function<void()> task);

    // ---- Reading the whole tree (renderer, tests) ----
    // Runs `reader` with the lock held; it must not call the pack.
    void Read(const std::function<void(const Component& root)>& reader) const;
    void ForEachTimer(const std::function<void(const Text& name, int period)>& visit) const;
    // Every component's state, one line each, texts in UTF-8.
    std::string Dump() const;

private:
    Component* Find(const Text& name) const;
    // Lock held: counts `operation` when it is called off the window thread.
    void Note(const char* operation) const;
    template <typename F>
    void Raise(const char* operation, const Text& name, F select);
    void Changed();  // lock held
    // Lock held: `c` looks different; `c` moved (its panels look different).
    void Touch(Component& c);
    void Moved(Component& c);
    // Lock held: a revision no component of this pack has had.
    std::uint64_t NextRevision() { return ++lastRevision_; }

    mutable std::recursive_mutex mutex_;
    std::uint64_t lastRevision_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    std::unordered_map<Text, Component*> byName_;
    Component* root_ = nullptr;
    Text focused_;
    Host* host_ = nullptr;
    // Testing mode; the fields below the flag are guarded by the lock.
    bool countOffThread_ = false;
    std::thread::id windowThread_;
    mutable const char* firstOffThread_ = nullptr;
    mutable std::atomic<int> offThreadCalls_{0};
};

// 菜单EX: a popup menu.
class Menu {
public:
    // `onItem` receives the chosen item's number. The look values are kept:
    // text colour, highlight colour, item height, and five of layout.
    void SetUp(std::function<void(int)> onItem, std::vector<int> look = {});
    void AddMenuItem(int number, const Text& text);
    // No items and no callback.
    void Clear();
    // Shows the menu at the pointer; a choice is passed to the callback.
    void PopUp(Pack& pack, int dx, int dy);
    std::vector<MenuItem> Items() const;
    std::vector<int> Look() const;

private:
    mutable std::mutex mutex_;
    std::function<void(int)> onItem_;
    std::vector<int> look_;
    std::vector<MenuItem> items_;
};

}  // namespace pack
