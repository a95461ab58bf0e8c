// The notice of the choices a game update left unlisted ("游戏更新后，N 个英雄
// 的皮肤已失效"), on the home page and in the hero page's bar, with the button
// "一键恢复" that lists them again. Window thread, but the posts.
#pragma once

#include "base/Text.h"
#include "skins/Reapply.h"

namespace ui {

class Window;

Text ReapplyButtonText();                       // 一键恢复
Text LostSkinsText(int count);                  // 游戏更新后，N 个英雄的皮肤已失效
Text ReapplyProgressText(int done, int total);  // 正在检查皮肤文件 done/total

// Counts the choices of the linked game folder that the list no longer holds
// and whose archives are present, and shows the notice (or hides it at 0).
void RefreshLostSkins(Window& w);

// From the worker of a click: its progress, and its end (the grid's badges
// follow when the hero page shows; the heroes not listed are named). Posted.
void PostReapplyProgress(Window& w, int done, int total);
void PostReapplyEnded(Window& w, const Reapply& result);
// The click started a worker (`running`), or it ended: the buttons wait meanwhile.
void ShowReapplyRunning(Window& w, bool running);

}  // namespace ui
