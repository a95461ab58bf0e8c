// One component of the pack: a windowless control addressed by its layout name.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/Text.h"
#include "pack/Picture.h"

namespace pack {

enum class Kind {
    Window,       // the host window itself (the root)
    Label,        // 标签EX
    Button,       // 按钮EX
    SuperButton,  // 超级按钮EX
    PictureBox,   // 图片框EX
    ShapeBox,     // 外形框EX
    GroupBox,     // 分组框EX
    Tab,          // 选择夹EX
    Edit,         // 编辑框EX
    ProgressBar,  // 进度条EX
    IconList,     // 图标列表框EX
    HostBox,      // 窗口EX
    WebView,      // 超文本浏览框
    Timer,        // 时钟
};

const char* KindName(Kind kind);

constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

// Focus states reported by the focus event.
constexpr int kFocusLost = 1;
constexpr int kFocusGained = 2;

// Handlers run on the window thread; they are set while the layout is built.
struct Events {
    std::function<void()> click, mouseEnter, mouseLeave, leftDown, leftUp, pageChanged, tick;
    std::function<void(int)> key, focus, itemClick;
};

// An element of an icon list's item layout (图标列表框EX AddElement).
struct ListElement {
    int kind = 0;  // 0 text, 1 picture
    int left = 0, top = 0, width = 0, height = 0;
    bool option = false;  // text: one line with an ellipsis when false, wrapped when true
    int align = 0;        // text: 0 left, 1 centre, 2 right, 3 centred both ways
    Text font;
    int fontSize = 12;
    std::uint32_t colour = 0xFFFFFF;
    int drawMode = 0;  // picture: 0 at its own size (shrunk whole when larger), 1 stretched to the element
};

struct ListValue {
    Text text;
    PictureRef picture;
};

struct ListItem {
    std::vector<ListValue> values;  // one per element
};

struct Component {
    Text name;
    Kind kind = Kind::Label;
    Component* parent = nullptr;
    int page = 0;                      // child of a tab: its page (1-based), 0 on every page
    std::vector<Component*> children;  // stacking order, topmost first

    int left = 0, top = 0, width = 0, height = 0;
    bool disabled = false;
    bool visible = true;
    Text text;
    std::uint32_t textColour = 0xFFFFFF;  // 0x00BBGGRR
    std::uint32_t backColour = kNoColour;
    std::uint32_t borderColour = kNoColour;
    Text fontName;
    int fontSize = 12;  // pixels
    bool bold = false;
    int align = 0;  // 0 left, 1 centre, 2 right (always centred vertically)
    PictureRef picture;
    Text tooltip;  // shown while the pointer rests on the element; empty: none

    std::vector<Text> pageCaptions;                        // tab
    int currentPage = 1;                                   // tab
    int headerTop = 0, headerWidth = 0, headerHeight = 0;  // tab: header n at headerTop + (n-1) * headerHeight
    int position = 0;                                      // progress bar, 0 to 100
    int period = 0;                                        // timer, milliseconds; 0 stopped

    std::vector<ListElement> elements;  // icon list
    std::vector<ListItem> items;
    int selectedItem = 0;
    int itemWidth = 0, itemHeight = 0;  // icon list cell; 0: from the elements
    int scrollTop = 0;                  // icon list, pixels scrolled
    int textSelections = 0;             // edit box: whole-text selections asked for; the host makes each new one

    Events events;

    // Changes whenever the look of this component or of anything drawn inside
    // it changes, its own place aside (the renderer keeps a drawing of it and
    // only moves it). Values come from one sequence for the whole process, so
    // no other component, even one made later at the same address, has it.
    std::uint64_t revision = 0;
};

}  // namespace pack
