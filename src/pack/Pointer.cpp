/*
 * Turns pointer positions into events raised by component name. Each position is hit-tested inside
 * the pack's Read, and just the name and the hit's numbers leave it; events are raised after Read
 * has returned. Down records the name, item and dialog generation that Up later compares. While a
 * thumb is dragged, Move does nothing but scroll the list, and Up just ends the drag.
 */
#include "pack/Pointer.h"

#include <utility>

#include "platform/Dialogs.h"

namespace pack {

namespace {

const Component* FindList(const Component& c, const Text& name) {
    if (c.name == name && c.kind == Kind::IconList) return &c;
    for (const Component* child : c.children)
        if (const Component* found = FindList(*child, name)) return found;
    return nullptr;
}

}  // namespace

Pointer::Pointer(Pack& pack, std::function<void()> repaint) : pack_(pack), repaint_(std::move(repaint)) {}

Hit Pointer::HitAt(Point p, Text& name) const {
    Hit hit;
    pack_.Read([&](const Component& root) {
        hit = HitTest(root, p);
        name = hit.component ? hit.component->name : Text();
    });
    hit.component = nullptr;  // valid only under the pack's lock
    return hit;
}

void Pointer::Move(Point p) {
    if (draggingThumb_) {
        ScrollListTo(state_.pressed, p.y);
        return;
    }
    Text name;
    const Hit hit = HitAt(p, name);
    const bool moved = name != state_.hovered || hit.item != state_.hoveredItem || hit.header != state_.hoveredHeader;
    state_.hoveredItem = hit.item;
    state_.hoveredHeader = hit.header;
    if (name != state_.hovered) {
        // Copied because the next line overwrites it; the state is already new when the leave and
        // enter events run.
        const Text left = state_.hovered;
        state_.hovered = name;
        if (!left.empty()) pack_.RaiseMouseLeave(left);
        if (!name.empty()) pack_.RaiseMouseEnter(name);
    }
    if (moved) repaint_();
}

void Pointer::Leave() {
    if (state_.hovered.empty()) return;
    const Text left = state_.hovered;
    state_.hovered.clear();
    pack_.RaiseMouseLeave(left);
    repaint_();
}

bool Pointer::Down(Point p, const std::function<void(const Text&)>& pressed) {
    Text name;
    const Hit hit = HitAt(p, name);
    if (name.empty()) return false;
    state_.pressed = name;
    pressedItem_ = hit.item;
    pressedDialogs_ = platform::DialogGeneration();
    repaint_();
    if (pressed) pressed(name);
    if (hit.scrollBar) {
        draggingThumb_ = true;
        ScrollListTo(name, p.y);
        return true;
    }
    if (hit.header) pack_.ChoosePage(name, hit.header);
    pack_.RaiseLeftDown(name);
    return true;
}

void Pointer::Up(Point p) {
    // Copied and cleared first, so every early return below leaves no press behind for a later
    // release.
    const Text pressed = state_.pressed;
    const int pressedItem = pressedItem_;
    state_.pressed.clear();
    pressedItem_ = 0;
    if (draggingThumb_) {
        draggingThumb_ = false;
        return;
    }
    if (pressed.empty()) return;
    repaint_();
    if (platform::DialogGeneration() != pressedDialogs_) return;
    Text name;
    const Hit hit = HitAt(p, name);
    if (name != pressed) return;
    pack_.RaiseLeftUp(name);
    if (hit.header) return;
    pack_.RaiseClick(name);
    // Item 0 means none. Pressing item 3 and releasing on item 4 of one list raises the click but
    // no item click.
    if (hit.item && hit.item == pressedItem) pack_.RaiseItemClick(name, hit.item);
}

void Pointer::ScrollListTo(const Text& name, int pointerY) {
    // Stays -1 when no icon list has that name, and then nothing scrolls.
    int target = -1;
    pack_.Read([&](const Component& root) {
        if (const Component* list = FindList(root, name)) target = ScrollTopAt(*list, pointerY - OriginOf(*list).y);
    });
    if (target >= 0) pack_.ListScrollTo(name, target);
}

}  // namespace pack
