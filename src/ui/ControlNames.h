// Names of the main window's components that the window's code addresses
// (the layout names every component).
#pragma once

#include <string>

#include "base/Text.h"
#include "platform/CodePage.h"

namespace ui {

// Navigation: the page tab and the marker beside its current header.
inline Text TabName() {
    return Gbk("英雄框架选择夹");
}
inline Text MarkerName() {
    return Gbk("选择夹热点");
}

// The home page's advertisements and the web view (n counts from 1).
inline Text AdSlotName(int n) {
    return Gbk("广告位") + std::to_string(n);
}
inline Text AdBannerName(int n) {
    return Gbk("图片广告") + std::to_string(n);
}
inline Text LogoName() {
    return Gbk("顶部logo");
}
inline Text WebViewName() {
    return Gbk("超文本浏览框1");
}

// The home page.
inline Text DirectoryBoxName() {
    return Gbk("编辑框EX1");
}

// The skin panel.
inline Text SkinPanelName() {
    return Gbk("英雄皮肤底部框架");
}
inline Text SkinListName() {
    return Gbk("英雄小图图片列表框");
}
inline Text PreviewName() {
    return Gbk("图片框EX2");
}
inline Text HeroNameLabelName() {
    return Gbk("标签EX1");
}
inline Text SlideInTimer() {
    return Gbk("英雄皮肤列表展开");
}
inline Text SlideOutTimer() {
    return Gbk("英雄皮肤列表收起");
}

// The apply: its button, status line, progress bar and the bar's timer; the
// button that undoes the shown hero's skin beside it.
inline Text ApplyButtonName() {
    return Gbk("按钮EX1");
}
inline Text RestoreButtonName() {
    return Gbk("还原按钮");
}
inline Text StatusLabelName() {
    return Gbk("标签EX2");
}
inline Text ProgressBarName() {
    return Gbk("进度条EX1");
}
inline Text ProgressTimerName() {
    return Gbk("时钟1");
}

// The hero page: the grid, the search box and the bar.
inline Text HeroListName() {
    return Gbk("英雄图标框");
}
inline Text SearchBoxName() {
    return Gbk("搜索英雄编辑框");
}
inline Text ClearAllButtonName() {
    return Gbk("清除所有皮肤");
}
// The button of the full list, and the filter button of flag field `field`
// (25 to 34).
inline Text AllHeroesButtonName() {
    return Gbk("英雄类型按钮");
}
inline Text FilterButtonName(int field) {
    static const char* const kNames[] = {"近战按钮", "远程按钮", "物理按钮", "法术按钮", "坦克按钮",
                                         "辅助按钮", "打野按钮", "突进按钮", "男性按钮", "女性按钮"};
    return field >= 25 && field <= 34 ? Gbk(kNames[field - 25]) : Text();
}
// What the clear-all did, shown beside its button for a while, and the timer
// that hides it again.
inline Text ClearedLabelName() {
    return Gbk("清除提示标签");
}
inline Text ClearedTimerName() {
    return Gbk("清除提示时钟");
}

// The notice of skins a game update left unlisted and its button: page 1
// (the home page) or 2 (the hero page's bar).
inline Text LostSkinsLabelName(int page) {
    return Gbk("失效提示标签") + std::to_string(page);
}
inline Text ReapplyButtonName(int page) {
    return Gbk("一键恢复按钮") + std::to_string(page);
}

}  // namespace ui
