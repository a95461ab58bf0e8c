/*
 * Keeps a window's controls as a tree of components found by name, and carries input raised on
 * them to the handlers stored with them. A write finds its component under the lock, stores the
 * value, gives new revisions to what looks different, and tells the attached host, which leaves
 * the real work to the window thread. Input takes the same lock just long enough to pick a
 * handler, then runs it unlocked. Property getters and setters given an unknown name return a
 * fallback or do nothing. The popup menu at the end has its own lock and reaches the window
 * through the same host.
 */
#include "pack/Pack.h"

#include <algorithm>
#include <utility>

#include "pack/Geometry.h"

namespace pack {

using Lock = std::lock_guard<std::recursive_mutex>;

// How every operation on the model begins: the lock, then (testing mode) the
// check of the calling thread, named by the operation.
#define PACK_LOCK      \
    Lock lock(mutex_); \
    Note(__func__)

namespace {

// Sets `field`; false when it already held `value`.
template <typename T, typename U>
bool Assign(T& field, U&& value) {
    // Comparing first means that writing an equal value gives no new revision: setting a left of
    // 10 to 10 returns false, and PACK_SET then skips its mark.
    if (field == value) return false;
    field = std::forward<U>(value);
    return true;
}

}  // namespace

// A value outside the listed kinds leaves the switch and gets the question mark.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Window:
            return "window";
        case Kind::Label:
            return "label";
        case Kind::Button:
            return "button";
        case Kind::SuperButton:
            return "superbutton";
        case Kind::PictureBox:
            return "picture";
        case Kind::ShapeBox:
            return "shape";
        case Kind::GroupBox:
            return "group";
        case Kind::Tab:
            return "tab";
        case Kind::Edit:
            return "edit";
        case Kind::ProgressBar:
            return "progress";
        case Kind::IconList:
            return "iconlist";
        case Kind::HostBox:
            return "host";
        case Kind::WebView:
            return "webview";
        case Kind::Timer:
            return "timer";
    }
    return "?";
}

// The window itself is the first component and gets no entry in the name table. Add falls back to
// it as the parent, and Clear spares it by erasing from the second element on.
Pack::Pack() {
    components_.push_back(std::make_unique<Component>());
    root_ = components_.back().get();
    root_->kind = Kind::Window;
    root_->revision = NextRevision();
}

// The returned reference survives later additions, since the vector holds owning pointers and
// growing it does not move the components. Clear ends its life.
Component& Pack::Add(const Text& parent, const Text& name, Kind kind, int left, int top, int width, int height,
                     int page) {
    PACK_LOCK;
    // An empty or unknown parent name both put the component directly under the window.
    Component* owner = parent.empty() ? root_ : Find(parent);
    if (!owner) owner = root_;
    components_.push_back(std::make_unique<Component>());
    Component& c = *components_.back();
    c.name = name;
    c.kind = kind;
    c.parent = owner;
    c.page = page;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.revision = NextRevision();
    owner->children.push_back(&c);
    // If the name was already taken, lookups lead to the newer component from here on, while the
    // earlier one keeps its place in the tree.
    byName_[name] = &c;
    Moved(c);
    return c;
}

void Pack::Clear() {
    PACK_LOCK;
    // The name table and the root's child list hold raw pointers to what is destroyed here, so
    // both are emptied before the lock is released.
    components_.erase(components_.begin() + 1, components_.end());
    byName_.clear();
    root_->children.clear();
    focused_.clear();
    Touch(*root_);
    Changed();
}

void Pack::SetTitle(const Text& title) {
    PACK_LOCK;
    root_->text = title;
}

Text Pack::Title() const {
    PACK_LOCK;
    return root_->text;
}

// Uses the bare lock, not PACK_LOCK, because the window thread that Note compares with is being
// replaced here. Host calls made under this lock have finished by the time the pointer changes.
void Pack::Attach(Host* host) {
    Lock lock(mutex_);
    host_ = host;
    windowThread_ = host ? std::this_thread::get_id() : std::thread::id();
}

void Pack::CountOffThreadCalls() {
    Lock lock(mutex_);
    countOffThread_ = true;
}

Text Pack::FirstOffThreadCall() const {
    Lock lock(mutex_);
    return firstOffThread_ ? Text(firstOffThread_) : Text();
}

// Needs the lock, which guards the stored name. `fetch_add` returns the count before the
// increment, so just the first counted call sees 0 and leaves its name. Keeping the bare pointer
// works because callers pass `__func__`, which has static storage.
void Pack::Note(const char* operation) const {
    if (!countOffThread_ || !host_ || std::this_thread::get_id() == windowThread_) return;
    if (offThreadCalls_.fetch_add(1) == 0) firstOffThread_ = operation;
}

bool Pack::Post(std::function<void()> task) {
    Lock lock(mutex_);
    // The lock is held across both the test and the call, so another thread's Attach(nullptr)
    // cannot come between them. On false the task is dropped without being run.
    if (!host_) return false;
    host_->Post(std::move(task));
    return true;
}

Component* Pack::Find(const Text& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void Pack::Changed() {
    if (host_) host_->Invalidate();
}

// A component that looks different also changes the look of the panels containing it, so their
// revisions move on too. The root has no parent and gets just its own.
void Pack::Touch(Component& c) {
    c.revision = NextRevision();
    if (c.parent) Moved(c);
}

// Climbs from the parent to the window and leaves the component's own revision alone: a label
// shifted inside a group looks the same itself, but the group and the window around it do not.
void Pack::Moved(Component& c) {
    for (Component* p = c.parent; p; p = p->parent) p->revision = NextRevision();
}

// ---- Properties ----

#define PACK_GET(expr, fallback)     \
    PACK_LOCK;                       \
    const Component* c = Find(name); \
    return c ? (expr) : (fallback)

// Sets a field that decides how the component looks (`Touch`) or where it
// stands (`Moved`); the host hears of every call, changed or not.
#define PACK_SET(field, value, mark)       \
    PACK_LOCK;                             \
    Component* c = Find(name);             \
    if (!c) return;                        \
    if (Assign(c->field, value)) mark(*c); \
    Changed()

bool Pack::Exists(const Text& name) const {
    PACK_LOCK;
    return Find(name) != nullptr;
}
// One accessor a line: they read as a table.
// clang-format off
int Pack::Left(const Text& name) const { PACK_GET(c->left, 0); }
int Pack::Top(const Text& name) const { PACK_GET(c->top, 0); }
void Pack::SetLeft(const Text& name, int left) { PACK_SET(left, left, Moved); }
void Pack::SetTop(const Text& name, int top) { PACK_SET(top, top, Moved); }
bool Pack::Disabled(const Text& name) const { PACK_GET(c->disabled, false); }
void Pack::SetDisabled(const Text& name, bool disabled) { PACK_SET(disabled, disabled, Touch); }
bool Pack::Visible(const Text& name) const { PACK_GET(c->visible, false); }
void Pack::SetVisible(const Text& name, bool visible) { PACK_SET(visible, visible, Touch); }
Text Pack::GetText(const Text& name) const { PACK_GET(c->text, Text()); }
std::uint32_t Pack::TextColour(const Text& name) const { PACK_GET(c->textColour, 0u); }
void Pack::SetTextColour(const Text& name, std::uint32_t colour) { PACK_SET(textColour, colour, Touch); }
bool Pack::Bold(const Text& name) const { PACK_GET(c->bold, false); }
void Pack::SetBold(const Text& name, bool bold) { PACK_SET(bold, bold, Touch); }
Text Pack::Tooltip(const Text& name) const { PACK_GET(c->tooltip, Text()); }
void Pack::SetTooltip(const Text& name, const Text& tooltip) { PACK_SET(tooltip, tooltip, Touch); }
int Pack::TextSelections(const Text& name) const { PACK_GET(c->textSelections, 0); }
PictureRef Pack::GetPicture(const Text& name) const { PACK_GET(c->picture, PictureRef()); }
// Each call makes a new picture, and pictures are compared by pointer, so even the same bytes
// count as a change. The other overload takes the lock and notes the call, which is therefore
// counted once.
void Pack::SetPicture(const Text& name, const Bytes& encoded) { SetPicture(name, MakePicture(encoded)); }
void Pack::SetPicture(const Text& name, PictureRef picture) { PACK_SET(picture, std::move(picture), Touch); }
int Pack::CurrentPage(const Text& name) const { PACK_GET(c->currentPage, 0); }
// The page is not checked against the captions here, unlike in ChoosePage.
void Pack::SetCurrentPage(const Text& name, int page) { PACK_SET(currentPage, page, Touch); }
int Pack::Position(const Text& name) const { PACK_GET(c->position, 0); }
// clang-format on
void Pack::SetPosition(const Text& name, int position) {
    // Clamping comes before the comparison: 130 becomes 100, and if the bar already stands at 100
    // no new revision is given.
    PACK_SET(position, std::clamp(position, 0, 100), Touch);
}

void Pack::SetText(const Text& name, const Text& text) {
    PACK_SET(text, text, Touch);
    // PACK_SET declares `c` and has already returned for an unknown name. The host is told even
    // when the text was equal.
    if (c->kind == Kind::Edit && host_) host_->EditTextChanged(name);
}

void Pack::SelectAllText(const Text& name) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c || c->kind != Kind::Edit) return;
    // A count instead of a flag, so a reader that remembers the last number can tell a new request
    // from one it has handled.
    ++c->textSelections;
    if (host_) host_->EditTextChanged(name);
}

// Makes no host call, unlike SetText; the new revision alone records the change.
void Pack::TakeEditText(const Text& name, const Text& text) {
    PACK_LOCK;
    Component* c = Find(name);
    if (c && Assign(c->text, text)) Touch(*c);
}

void Pack::SetFocus(const Text& name) {
    PACK_LOCK;
    // An unknown name leaves the previous focus in place.
    if (!Find(name)) return;
    focused_ = name;
    if (host_) host_->FocusRequested(name);
}

Text Pack::FocusedName() const {
    PACK_LOCK;
    return focused_;
}

// ---- Timers ----

int Pack::TimerPeriod(const Text& name) const {
    PACK_GET(c->period, 0);
}

void Pack::SetTimerPeriod(const Text& name, int milliseconds) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c || c->kind != Kind::Timer) return;
    // Zero means stopped, and a negative period such as -5 is stored as 0. The host hears of every
    // call, even with the same period.
    c->period = std::max(0, milliseconds);
    if (host_) host_->TimerChanged(name, c->period);
}

// The visitor runs with the lock held and also receives stopped timers, with period 0.
void Pack::ForEachTimer(const std::function<void(const Text&, int)>& visit) const {
    PACK_LOCK;
    for (const auto& c : components_)
        if (c->kind == Kind::Timer) visit(c->name, c->period);
}

// ---- Icon list box ----

namespace {

// Turns 1-based numbers into a pointer, or null when either is out of range: item 1, element 2 is
// `items[0].values[1]`, while item 0 gives null. A null component is accepted, so callers can pass
// Find's result unchecked. The pointer holds only until the lists are next resized, so use it
// under the lock.
ListValue* ValueAt(Component* c, int item, int element) {
    if (!c || item < 1 || item > static_cast<int>(c->items.size())) return nullptr;
    auto& values = c->items[item - 1].values;
    if (element < 1 || element > static_cast<int>(values.size())) return nullptr;
    return &values[element - 1];
}

}  // namespace

void Pack::ListClear(const Text& name) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c) return;
    c->items.clear();
    // The column definitions go as well, so elements must be added again before new items have any
    // values to set.
    c->elements.clear();
    c->selectedItem = 0;
    c->scrollTop = 0;
    Touch(*c);
    Changed();
}

int Pack::ListAddElement(const Text& name, const ListElement& element) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c) return 0;
    c->elements.push_back(element);
    // Items already present get a value for the new element too.
    for (auto& item : c->items) item.values.resize(c->elements.size());
    Touch(*c);
    Changed();
    // The new count doubles as the 1-based number of the element just added; 0 means there is no
    // such component.
    return static_cast<int>(c->elements.size());
}

int Pack::ListAddItem(const Text& name, bool redraw) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c) return 0;
    c->items.emplace_back();
    // Gives the item one empty value per element, so with three elements its valid element numbers
    // are 1 to 3.
    c->items.back().values.resize(c->elements.size());
    Touch(*c);
    if (redraw) Changed();
    return static_cast<int>(c->items.size());
}

void Pack::ListSetItemText(const Text& name, int item, int element, const Text& text, bool redraw) {
    PACK_LOCK;
    Component* c = Find(name);
    if (ListValue* v = ValueAt(c, item, element)) {
        if (Assign(v->text, text)) Touch(*c);
        // Passing false for `redraw` lets a caller fill many cells and ask for one repaint at the
        // end with ListRefresh. The revision has moved on already.
        if (redraw) Changed();
    }
}

void Pack::ListSetItemImage(const Text& name, int item, int element, PictureRef picture, bool redraw) {
    PACK_LOCK;
    Component* c = Find(name);
    if (ListValue* v = ValueAt(c, item, element)) {
        if (Assign(v->picture, std::move(picture))) Touch(*c);
        if (redraw) Changed();
    }
}

Text Pack::ListGetItemText(const Text& name, int item, int element) const {
    PACK_LOCK;
    const ListValue* v = ValueAt(Find(name), item, element);
    return v ? v->text : Text();
}

PictureRef Pack::ListGetItemImage(const Text& name, int item, int element) const {
    PACK_LOCK;
    const ListValue* v = ValueAt(Find(name), item, element);
    return v ? v->picture : PictureRef();
}

void Pack::ListSelectItem(const Text& name, int item, bool selected, bool redraw) {
    PACK_LOCK;
    Component* c = Find(name);
    if (!c) return;
    const int before = c->selectedItem;
    // Selecting an item that does not exist clears the selection. Deselecting works only on the
    // current item: with 2 selected, deselecting 3 leaves 2.
    if (selected)
        c->selectedItem = (item >= 1 && item <= static_cast<int>(c->items.size())) ? item : 0;
    else if (c->selectedItem == item)
        c->selectedItem = 0;
    if (c->selectedItem != before) Touch(*c);
    (void)redraw;  // the selection always shows
    Changed();
}

int Pack::ListSelectedItem(const Text& name) const {
    PACK_GET(c->selectedItem, 0);
}
int Pack::ListItemCount(const Text& name) const {
    PACK_GET(static_cast<int>(c->items.size()), 0);
}
int Pack::ListElementCount(const Text& name) const {
    PACK_GET(static_cast<int>(c->elements.size()), 0);
}
void Pack::ListRefresh(const Text& name) {
    PACK_LOCK;
    if (Find(name)) Changed();
}

void Pack::ListCellSize(const Text& name, int& width, int& height) const {
    PACK_LOCK;
    // Set first, so that an unknown name yields 0 by 0 and not the caller's old values.
    width = height = 0;
    if (const Component* c = Find(name)) CellSize(*c, width, height);
}

void Pack::ListScrollTo(const Text& name, int top) {
    // Only the lower end is limited here; the value is not checked against the list's length.
    PACK_SET(scrollTop, std::max(0, top), Touch);
}

#undef PACK_GET
#undef PACK_SET

// ---- Input ----

template <typename F>
void Pack::Raise(const char* operation, const Text& name, F select) {
    // Holds a copy of the handler that outlives the lock, so the handler may call the pack, or
    // even Clear it, without destroying the function being run.
    std::function<void()> handler;
    {
        Lock lock(mutex_);
        // The name is passed in because `__func__` here would say Raise for every event.
        Note(operation);
        Component* c = Find(name);
        if (!c || c->disabled) return;
        // `select` runs under the lock, so it may read and change the component; an empty function
        // means nothing is to be run.
        handler = select(*c);
    }
    if (handler) handler();
}

void Pack::RaiseClick(const Text& name) {
    Raise(__func__, name, [](Component& c) { return c.events.click; });
}
void Pack::RaiseMouseEnter(const Text& name) {
    Raise(__func__, name, [](Component& c) { return c.events.mouseEnter; });
}
void Pack::RaiseMouseLeave(const Text& name) {
    Raise(__func__, name, [](Component& c) { return c.events.mouseLeave; });
}
void Pack::RaiseLeftDown(const Text& name) {
    Raise(__func__, name, [](Component& c) { return c.events.leftDown; });
}
void Pack::RaiseLeftUp(const Text& name) {
    Raise(__func__, name, [](Component& c) { return c.events.leftUp; });
}
void Pack::RaiseTick(const Text& name) {
    // The period is tested at the moment of the tick, so one that arrives after the timer was
    // stopped runs nothing.
    Raise(__func__, name, [](Component& c) { return c.period > 0 ? c.events.tick : std::function<void()>(); });
}
void Pack::RaiseKey(const Text& name, int code) {
    Raise(__func__, name, [code](Component& c) -> std::function<void()> {
        if (!c.events.key) return {};
        return [f = c.events.key, code] { f(code); };
    });
}
void Pack::RaiseFocus(const Text& name, int state) {
    {
        Lock lock(mutex_);  // noted by Raise below
        // A loss clears the focus only if it still belongs to this component: when B's gain
        // arrives before A's loss, B stays focused. The record is made before Raise, so it happens
        // for a disabled component too.
        if (state == kFocusGained)
            focused_ = name;
        else if (focused_ == name)
            focused_.clear();
    }
    Raise(__func__, name, [state](Component& c) -> std::function<void()> {
        if (!c.events.focus) return {};
        return [f = c.events.focus, state] { f(state); };
    });
}
void Pack::RaiseItemClick(const Text& name, int item) {
    Raise(__func__, name, [item](Component& c) -> std::function<void()> {
        // Item numbers are 1-based, and a click outside the current items is dropped, for instance
        // when the list shrank in the meantime.
        if (item < 1 || item > static_cast<int>(c.items.size()) || !c.events.itemClick) return {};
        return [f = c.events.itemClick, item] { f(item); };
    });
}

void Pack::ChoosePage(const Text& name, int page) {
    Raise(__func__, name, [this, page](Component& c) -> std::function<void()> {
        // Choosing the current page again raises no event. With three captions, pages 1 to 3 are
        // accepted; a disabled tab never gets here, as Raise returns first.
        if (page < 1 || page > static_cast<int>(c.pageCaptions.size()) || page == c.currentPage) return {};
        c.currentPage = page;
        Touch(c);
        Changed();
        // The page is stored before the handler runs, so a handler reading CurrentPage gets the
        // new one.
        return c.events.pageChanged;
    });
}

// ---- Reading ----

void Pack::Read(const std::function<void(const Component&)>& reader) const {
    // Pointers into the tree must not be kept after `reader` returns, because the lock protects
    // them only until then.
    PACK_LOCK;
    reader(*root_);
}

#undef PACK_LOCK

// ---- Menu ----

void Menu::SetUp(std::function<void(int)> onItem, std::vector<int> look) {
    std::lock_guard<std::mutex> lock(mutex_);
    onItem_ = std::move(onItem);
    look_ = std::move(look);
}

void Menu::AddMenuItem(int number, const Text& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back({number, text});
}

void Menu::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    onItem_ = nullptr;
    look_.clear();
    items_.clear();
}

std::vector<MenuItem> Menu::Items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

std::vector<int> Menu::Look() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return look_;
}

void Menu::PopUp(Pack& pack, int dx, int dy) {
    Host* host = pack.host();
    if (!host) return;
    // Works on a copy of the items with the menu's lock free, so other threads can use the menu
    // while it is open.
    const int chosen = host->PopUpMenu(Items(), dx, dy);
    std::function<void(int)> onItem;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Fetched after the choice, so a Clear made while the menu was open suppresses the
        // callback. It is copied so that it runs unlocked and may set the menu up again.
        onItem = onItem_;
    }
    if (chosen != 0 && onItem) onItem(chosen);
}

}  // namespace pack
