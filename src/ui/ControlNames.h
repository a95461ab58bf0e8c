// Names of the main window's components that the window's code addresses
// (the layout names every component; the hero grid's are in HeroList.h).
#pragma once

#include "base/Text.h"
#include "platform/CodePage.h"

namespace ui {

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

// The apply: its button, status line, progress bar and the bar's timer.
inline Text ApplyButtonName() {
    return Gbk("按钮EX1");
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

// The hero page's bar.
inline Text ClearAllButtonName() {
    return Gbk("清除所有皮肤");
}

}  // namespace ui
