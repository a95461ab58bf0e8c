// Applying a skin and clearing all skins. An apply runs on worker threads: it
// marks the hero, resolves the skin's share link, and registers the archive
// in the game's list, at once when a readable copy is already in the game's
// Game folder, otherwise after downloading it (FinishSkinDownload, on the
// downloader's thread). Clear-all cancels a running apply.
#pragma once

#include <functional>

#include "base/Text.h"

// What an apply works with, fixed at the click: later clicks on other heroes
// or skins do not change it.
struct SkinChoice {
    int record = 0;  // the hero's catalogue record
    int skin = 0;    // 1 to MaxSkinsPerHero
    Text gameDirectory;
    Text apiHost;  // the cloud service's API host, for the share link
};

// Someone who follows applies besides the skin panel (the CLI): each status
// text as it is shown, and the end of the apply (true when its archive is now
// listed). Called on the apply's threads.
struct ApplyObserver {
    std::function<void(const Text& status)> status;
    std::function<void(bool listed)> ended;
};
void SetApplyObserver(ApplyObserver observer);

// The API host of applies started by the button; empty: the setting of x.ini.
void SetApplyApiHost(const Text& host);

// Starts ApplySkinWorker for `choice` on a thread of its own, after joining
// the previous apply's worker. Starts nothing once the shutdown has begun.
void StartApply(const SkinChoice& choice);
// Shutdown, after the downloads are stopped: cancels the running apply (it
// lists nothing more) and joins its worker.
void StopApplies();
// The first worker: mark, resolve, register a readable archive already in
// place or start its download.
void ApplySkinWorker(const SkinChoice& choice);
// The download and the progress timer, on the first worker's thread.
void StartSkinDownload();
// Blocks until no apply runs or `timeoutMs` passed; true when none runs.
bool WaitForAppliesToEnd(int timeoutMs);

// The status texts of 标签EX2.
Text ResolvingText();                    // 正在为您获取下载地址...
Text ResolvedText();                     // 已获取到下载地址
Text ResolveFailedText();                // 获取下载地址失败 /(ㄒoㄒ)/~~
Text ListWriteFailedText();              // 写入配置文件失败!
Text DownloadFailedText();               // 下载皮肤失败!
Text AppliedText(const Text& heroName);  // 应用：NAME 成功!
