/*
 * Builds the main window's component tree at fixed coordinates and ties its events to handlers.
 * BuildMainWindowLayout sizes the root, then adds the title bar, the tab with its home and hero
 * pages, the window buttons and the background. Events go either straight to a function of
 * Handlers.h or through RunLinked to a step in ProcessLinks. The lambdas hold `w` by reference, so
 * `w` must outlive them. Handlers find components again by the names given here, and the order of
 * adding decides what covers what: earlier components lie above later ones.
 */
#include "ui/MainWindowLayout.h"

#include <string>

#include "base/Version.h"
#include "pack/Resources.h"
#include "platform/CodePage.h"
#include "ui/ApplyView.h"
#include "ui/Colours.h"
#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/LostSkins.h"
#include "ui/WindowState.h"

using pack::Component;
using pack::Kind;
using namespace ui::colours;

namespace {

// Sets the whole text style, so a `bold` or `align` left out resets that field. The font name
// alone is kept if already set; a caller that wants another font must set it before this call.
Component& Style(Component& c, std::uint32_t colour, int size, bool bold = false, int align = 0) {
    c.textColour = colour;
    c.fontSize = size;
    c.bold = bold;
    c.align = align;
    if (c.fontName.empty()) c.fontName = Gbk("微软雅黑");
    return c;
}

Component& Panel(Component& c, std::uint32_t fill = kPanel, std::uint32_t edge = kPanelEdge) {
    c.backColour = fill;
    c.borderColour = edge;
    return c;
}

void Picture(Component& c, const char* resource) {
    c.picture = pack::MakePicture(pack::LoadResourceBytes(resource));
}

struct Place {
    int left, top, width, height;
};

// The notice of skins a game update left out, with its button, on `page`;
// hidden until there are any.
void LostSkinsNotice(Window& w, const Text& parent, int page, Place label, Place button, int fontSize) {
    // `page` only picks the names, under which ShowNotice later finds the label and button;
    // `parent` decides where they appear.
    pack::Pack& p = w.pack;
    Component& lost =
        p.Add(parent, ui::LostSkinsLabelName(page), Kind::Label, label.left, label.top, label.width, label.height);
    Style(lost, kGold, fontSize, true);
    lost.visible = false;
    Component& reapply =
        p.Add(parent, ui::ReapplyButtonName(page), Kind::Button, button.left, button.top, button.width, button.height);
    reapply.text = ui::ReapplyButtonText();
    Style(reapply, kText, fontSize, false, 1);
    Picture(reapply, "BTN_FACE");
    reapply.visible = false;
    // RunLinked gets a pointer to the member at the click; nothing of ProcessLinks is read while
    // the layout is built.
    reapply.events.click = [&w] { w.RunLinked(&ui::ProcessLinks::reapplyChoices); };
}

void TitleBar(Window& w) {
    pack::Pack& p = w.pack;
    Component& title = p.Add("", Gbk("用户名欢迎词标签"), Kind::Label, 176, 12, 328, 25);
    // The version is joined to the text at compile time, so SKINHELPER_VERSION must be a string
    // literal.
    title.text = Gbk("   蔓果英雄联盟换肤助手 v" SKINHELPER_VERSION);
    Style(title, kGold, 16, true);

    // Ends at y 112 (48 + 64), exactly where the tab begins.
    Component& banner = p.Add("", ui::AdBannerName(1), Kind::PictureBox, 169, 48, 847, 64);
    Picture(banner, "BANNER_TOP");
    banner.events.leftUp = [&w] { OnPictureAdReleased(w, 1); };

    // Only what a tick does is set for these timers, not when they run.
    p.Add("", ui::SlideInTimer(), Kind::Timer, 0, 0, 0, 0).events.tick = [&w] { SlideInTick(w); };
    p.Add("", ui::SlideOutTimer(), Kind::Timer, 0, 0, 0, 0).events.tick = [&w] { SlideOutTick(w); };
    p.Add("", ui::ProgressTimerName(), Kind::Timer, 0, 0, 0, 0).events.tick = [&w] {
        w.RunLinked(&ui::ProcessLinks::progressTick);
    };
}

void HomePage(Window& w, const Text& tab) {
    pack::Pack& p = w.pack;
    const Text frame = Gbk("外形框EX1");
    // The last argument is the tab page that holds the component: 1 here, 2 for the parts of the
    // hero page. Children take their position from their parent, so the panels below count from
    // this frame's corner.
    Panel(p.Add(tab, frame, Kind::ShapeBox, 168, 0, 856, 584, 1), kFrame, kFrameEdge);

    const Text dirPanel = Gbk("外形框EX4");
    Panel(p.Add(frame, dirPanel, Kind::ShapeBox, 6, 328, 842, 256));
    Panel(p.Add(dirPanel, ui::WebViewName(), Kind::WebView, 506, 56, 272, 152), kWebView);
    Component& choose = p.Add(dirPanel, Gbk("按钮EX2"), Kind::Button, 336, 36, 112, 26);
    choose.text = Gbk("选择游戏目录");
    Style(choose, kText, 13, false, 1);
    Picture(choose, "BTN_FACE");
    choose.events.click = [&w] { w.RunLinked(&ui::ProcessLinks::chooseGameDirectory); };
    // Under the folder: the skins a game update left unlisted, and the one click.
    LostSkinsNotice(w, dirPanel, 1, {24, 76, 300, 26}, {336, 76, 112, 26}, 13);
    Component& heading = p.Add(dirPanel, Gbk("标签EX4"), Kind::Label, 16, 4, 96, 24);
    heading.text = Gbk("指定游戏路径");
    Style(heading, kGold, 13, true);
    heading.backColour = kPanel;  // covers the rule that runs behind its end
    // The rule runs from x 51 to 435 and the heading from 16 to 112, so they share 61 pixels; the
    // heading is added first and therefore hides that stretch.
    p.Add(dirPanel, Gbk("标签EX7"), Kind::Label, 51, 13, 384, 1).backColour = kRule;
    Component& edit = p.Add(dirPanel, ui::DirectoryBoxName(), Kind::Edit, 24, 36, 296, 26);
    edit.text = Gbk("D:\\网络游戏\\英雄联盟\\TCLS\\Client.exe");
    Panel(Style(edit, kText, 13), kField, kFieldEdge);

    struct Banner {
        int n, left, top, width, height;
        const char* resource;
    };
    // Positions within the frame. The lower two end at y 323 and 324, just above the folder panel
    // at 328.
    static const Banner kBanners[] = {{4, 345, 259, 503, 64, "BANNER_RIGHT"},
                                      {2, 344, 6, 504, 250, "BANNER_MAIN"},
                                      {3, 6, 260, 340, 64, "BANNER_LEFT"}};
    for (const Banner& b : kBanners) {
        Component& c = p.Add(frame, ui::AdBannerName(b.n), Kind::PictureBox, b.left, b.top, b.width, b.height);
        Picture(c, b.resource);
        // Copied by value into the handler, which runs long after this loop has ended.
        const int n = b.n;
        c.events.leftUp = [&w, n] { OnPictureAdReleased(w, n); };
    }

    const Text links = Gbk("外形框EX3");
    Panel(p.Add(frame, links, Kind::ShapeBox, 8, 37, 336, 219));
    // Slot n takes entry n - 1: slot 8 starts at 187 and ends at 211, inside the panel's height of
    // 219. The gaps are uneven (24 to 27), so the tops are listed, not calculated.
    static const int kSlotTops[8] = {8, 32, 59, 83, 108, 135, 162, 187};
    for (int n = 8; n >= 1; --n) {
        Component& slot = p.Add(links, ui::AdSlotName(n), Kind::Label, 8, kSlotTops[n - 1], 320, 24);
        slot.text = Gbk("[广告位出租]");
        // Must come before Style, which would otherwise fill in its own font.
        slot.fontName = Gbk("宋体");
        Style(slot, kAdRest, 13);
        slot.events.mouseEnter = [&w, n] { OnTextAdEnter(w, n); };
        slot.events.mouseLeave = [&w, n] { OnTextAdLeave(w, n); };
        slot.events.leftDown = [&w, n] { OnTextAdPressed(w, n); };
    }

    const Text headingPanel = Gbk("外形框EX2");
    Panel(p.Add(frame, headingPanel, Kind::ShapeBox, 8, 8, 336, 24), kHeading);
    Component& adHeading = p.Add(headingPanel, Gbk("标签EX3"), Kind::Label, 32, 5, 240, 16);
    adHeading.text = Gbk("广告位");
    Style(adHeading, kGold, 13, true);
}

// The skin panel: slid in over the hero grid from outside the window.
void SkinPanel(Window& w, const Text& tab) {
    pack::Pack& p = w.pack;
    const Text panel = ui::SkinPanelName();
    // Left 1100 is beyond the window's width of 1019, so the panel starts out of sight. The slide
    // timers' handlers work on it by name, and OnCategoryButtonClick compares its left with
    // kPanelIn.
    Panel(p.Add(tab, panel, Kind::GroupBox, 1100, 81, 836, 493, 2), kSkinPanel, kRule);
    Component& status = p.Add(panel, ui::StatusLabelName(), Kind::Label, 40, 413, 240, 32);
    Style(status, kGold, 13, false, 1);
    p.Add(panel, ui::ProgressBarName(), Kind::ProgressBar, 39, 452, 241, 32);
    // The apply button alone in the middle of the row under the skins; beside
    // it the restore button, shown for a hero with a skin applied.
    Component& apply = p.Add(panel, ui::ApplyButtonName(), Kind::Button, ui::kApplyAloneLeft, 377, 116, 32);
    apply.text = Gbk("应用皮肤");
    Style(apply, kText, 14, true, 1);
    Picture(apply, "BTN_FACE");
    apply.events.click = [&w] { w.RunLinked(&ui::ProcessLinks::applySkin); };
    Component& restore = p.Add(panel, ui::RestoreButtonName(), Kind::Button, ui::kRestoreLeft, 377, 116, 32);
    restore.text = Gbk("还原此英雄");
    Style(restore, kText, 14, true, 1);
    Picture(restore, "BTN_FACE");
    restore.visible = false;
    restore.events.click = [&w] { w.RunLinked(&ui::ProcessLinks::restoreHero); };
    Component& name = p.Add(panel, ui::HeroNameLabelName(), Kind::Label, 39, 20, 240, 52);
    name.text = Gbk("尚未选择英雄");
    Style(name, kGold, 18, true, 1);
    // Three columns and two rows: a hero's five skins all show at once, above
    // the apply button (from y 377).
    Component& skins = p.Add(panel, ui::SkinListName(), Kind::IconList, 37, 76, 246, 297);
    skins.events.itemClick = [&w](int item) { PreviewSkin(w, item); };
    // Shares its area with the labels, buttons and list above, so it must be added after them or
    // it would cover them. The preview comes after it in turn and lies beneath it from x 36 to
    // 284.
    Picture(p.Add(panel, Gbk("图片框EX3"), Kind::PictureBox, 36, 0, 248, 495), "PANEL_BACKDROP");
    p.Add(panel, ui::PreviewName(), Kind::PictureBox, 36, 8, 776, 479);
    // The panel's first 36 pixels hold only this tab; everything else starts at x 36 or further
    // right.
    Component& slideTab = p.Add(panel, Gbk("图片框EX1"), Kind::PictureBox, 0, 192, 36, 63);
    Picture(slideTab, "SLIDE_TAB");
    slideTab.events.click = [&w] { OnSkinPanelTabClick(w); };
}

void HeroPage(Window& w, const Text& tab) {
    pack::Pack& p = w.pack;
    const Text bar = Gbk("英雄分类外形框");
    Panel(p.Add(tab, bar, Kind::ShapeBox, 170, 0, 846, 64, 2));
    struct Filter {
        int x;
        const char* caption;
        int field;
    };
    // Each button stands at 51 * (field - 24): field 25 at 51, field 34 at 510. The fields must
    // cover 25 to 34, because MarkShownList goes through exactly these button names to mark the
    // shown list.
    static const Filter kFilters[] = {
        {510, "女性", 34}, {459, "男性", 33}, {408, "突进", 32}, {357, "打野", 31}, {306, "辅助", 30},
        {255, "坦克", 29}, {204, "法术", 28}, {153, "物理", 27}, {102, "远程", 26}, {51, "近战", 25},
    };
    for (const Filter& f : kFilters) {
        Component& button = p.Add(bar, ui::FilterButtonName(f.field), Kind::Button, f.x, 16, 48, 32);
        button.text = Gbk(f.caption);
        Style(button, kText, 13, false, 1);
        Picture(button, "FILTER");
        const int field = f.field;
        button.events.click = [&w, field] { OnCategoryButtonClick(w, field); };
    }
    // The search box and its button beside it, between the filters (to x 558)
    // and the clear-all button (from x 720).
    Component& search = p.Add(bar, Gbk("搜索按钮"), Kind::PictureBox, 676, 19, 26, 26);
    Picture(search, "SEARCH");
    search.events.click = [&w] { SearchHeroes(w); };
    Component& box = p.Add(bar, ui::SearchBoxName(), Kind::Edit, 564, 17, 108, 30);
    box.text = Gbk("搜索英雄");
    // Dim marks the text as a hint; OnSearchBoxFocus changes the colour when the box gains focus
    // and restores it when the box is left empty.
    Panel(Style(box, kDim, 13), kField, kFieldEdge);
    // Enter (code 13) starts the same search as the button.
    box.events.key = [&w](int code) { OnSearchBoxKey(w, code); };
    box.events.focus = [&w](int state) { OnSearchBoxFocus(w, state); };
    Component& clear = p.Add(bar, ui::ClearAllButtonName(), Kind::SuperButton, 720, 16, 120, 34);
    Picture(clear, "CLEAR_ALL");
    clear.events.click = [&w] { w.RunLinked(&ui::ProcessLinks::clearAllSkins); };
    // In the strip above the button, hidden until a clear-all.
    Component& cleared = p.Add(bar, ui::ClearedLabelName(), Kind::Label, 720, 0, 120, 16);
    Style(cleared, kGold, 12, false, 1);
    cleared.visible = false;
    p.Add("", ui::ClearedTimerName(), Kind::Timer, 0, 0, 0, 0).events.tick = [&w] { ui::ClearedNoticeTick(w); };
    // The same notice in the bar's top strip, left of the clear-all notice.
    LostSkinsNotice(w, bar, 2, {51, 0, 420, 16}, {480, 0, 78, 16}, 12);
    // Gold and bold while its list is shown (the full list is the first).
    Component& all = p.Add(bar, ui::AllHeroesButtonName(), Kind::SuperButton, 9, 16, 38, 32);
    all.text = Gbk(" 全部");
    Style(all, kGold, 13, true, 1);
    Picture(all, "FILTER");
    // Calls the build directly, so unlike the filters it also works while the skin panel is fully
    // in.
    all.events.click = [&w] { BuildFullHeroList(w); };

    // Before the grid, so that the panel slides over it and not behind it.
    SkinPanel(w, tab);

    Component& heroes = p.Add(tab, ui::HeroListName(), Kind::IconList, 170, 70, 846, 505, 2);
    // Light, because the names under the icons are black.
    Panel(heroes, kHeroGrid, kRule);
    heroes.events.itemClick = [&w](int item) { ShowHeroSkins(w, item); };
}

}  // namespace

// Both pages are built at once, whichever is shown. The tab must exist before HomePage and
// HeroPage, which add their parts under its name.
void BuildMainWindowLayout(Window& w) {
    pack::Pack& p = w.pack;
    Component& window = p.Root();
    window.width = 1019;
    window.height = 705;
    window.left = 50;
    window.top = 50;
    p.SetTitle(Gbk("蔓果英雄联盟换肤助手"));

    TitleBar(w);
    const Text tab = ui::TabName();
    Component& tabs = p.Add("", tab, Kind::Tab, 0, 112, 1024, 600);
    // Pages count from 1 in this order: OnPageChanged takes 1 as the home page and 2 as the hero
    // page.
    tabs.pageCaptions = {Gbk("首    页"), Gbk("英雄皮肤")};
    tabs.currentPage = 1;
    tabs.headerTop = layout::kHeaderTop;
    tabs.headerWidth = layout::kHeaderWidth;
    tabs.headerHeight = layout::kHeaderHeight;
    Style(tabs, kText, 16, true, 1);
    Picture(tabs, "TAB_ACTIVE");  // the current page's header
    // The switch to page 2 can be undone: without a game folder OnPageChanged goes back to page 1.
    tabs.events.pageChanged = [&w] { OnPageChanged(w); };
    HomePage(w, tab);
    HeroPage(w, tab);
    // The top of 1 is only a start: OnWindowCreated and OnPageChanged move the marker to 115 or
    // 160. Those differ by 45, the marker's own height, so it steps from one page header to the
    // next.
    Component& marker = p.Add(tab, ui::MarkerName(), Kind::Label, 0, 1, 8, 45);
    marker.backColour = kGold;

    Component& logo = p.Add("", ui::LogoName(), Kind::PictureBox, 3, 2, 163, 108);
    Picture(logo, "LOGO");
    logo.events.leftUp = [&w] { OnLogoReleased(w); };
    struct Chrome {
        const char* name;
        int x;
        const char* resource;
        void (*click)(Window&);
    };
    static const Chrome kChrome[] = {{"菜单按钮", 942, "BTN_MENU", &OnMenuButtonClick},
                                     {"最小化按钮", 966, "BTN_MIN", &OnMinimiseButtonClick},
                                     {"退出按钮", 988, "BTN_CLOSE", &OnExitButtonClick}};
    for (const Chrome& c : kChrome) {
        Component& button = p.Add("", Gbk(c.name), Kind::Button, c.x, 8, 24, 24);
        Picture(button, c.resource);
        // The function pointer is copied into the handler under its own name, so the handler does
        // not depend on the loop variable.
        button.events.click = [&w, click = c.click] { click(w); };
    }
    // Larger than the window on every side, so it must come after the visible parts or it would
    // cover them and take their clicks. What reaches it is a press on bare background, which
    // starts dragging the window.
    Component& background = p.Add("", Gbk("程序底图图片框"), Kind::PictureBox, -1, -1, 1024, 744);
    Picture(background, "BACKGROUND");
    background.events.leftDown = [&w] { OnBackgroundLeftDown(w); };
    p.Add("", Gbk("窗口EX1"), Kind::HostBox, 72, 32, 48, 48);
}
