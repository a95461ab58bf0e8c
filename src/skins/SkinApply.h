// Applying a skin, undoing one hero and clearing all skins, as a use case
// that reports what it does through an observer. An apply runs on a worker
// thread of its own: it resolves the skin's share link and lists the archive
// in the game's list, at once when a readable copy is already in the game's
// Game folder, otherwise after downloading it (FinishDownload, on the
// downloader's thread). The hero is marked applied once the list that names
// it is written; the marks always follow the list. Clear-all cancels a
// running apply, as the user may.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/Text.h"
#include "base/CallbackGate.h"
#include "net/Services.h"
#include "skins/ArchiveList.h"
#include "skins/ShareLink.h"

class HeroDatabase;

// What an apply works with, fixed at the click: later clicks on other heroes
// or skins do not change it.
struct SkinChoice {
    int record = 0;  // the hero's catalogue record
    int skin = 0;    // 1 to MaxSkinsPerHero
    Text gameDirectory;
    Text apiHost;  // the cloud service's API host, for the share link
};

// One report per change an apply makes that someone may show. Called on the
// apply's threads (its worker, the downloader's thread), one at a time;
// Cleared on the thread that called ClearAll.
class ApplyObserver {
public:
    virtual ~ApplyObserver() = default;
    // An apply of the hero `record` starts; on the thread that called Start,
    // before any other report of that apply.
    virtual void Started(int /*record*/) {}
    // The list now names `skin` of the hero, and its record says so;
    // `status` goes with it.
    virtual void Marked(int /*record*/, int /*skin*/, const Text& /*status*/) {}
    // The list no longer names a skin of the hero, and its record says so.
    virtual void Restored(int /*record*/, const Text& /*status*/) {}
    virtual void Status(const Text& /*text*/) {}
    // The archive's name (empty while the share named none, or a refused
    // one) and the address it comes from.
    virtual void Located(const Text& /*archiveName*/, const Text& /*address*/) {}
    // The archive's download is about to start; progress may be followed.
    virtual void DownloadStarted() {}
    // The download was refused: no progress to follow.
    virtual void DownloadRefused() {}
    // The download has ended; `complete` when every byte arrived.
    virtual void DownloadEnded(bool /*complete*/) {}
    // The apply has ended; `listed` when its archive is now in the list.
    virtual void Ended(bool /*listed*/) {}
    // Every mark is cleared; `listed` when the list was restored, else
    // `reason` says why not. Called while no apply can add a mark.
    virtual void Cleared(bool /*listed*/, const Text& /*reason*/) {}
};

// The parts of the outside world an apply uses besides Services; tests
// replace them.
struct ApplyTools {
    std::function<ShareLinkResult(const Text& shareLink, const Text& apiHost, const HttpTimeouts& timeouts)> resolve =
        &ResolveShareLink;
    // WriteArchiveList.
    std::function<ListWrite(const Text& gameDirectory, const ListChange& change)> writeList;
    ApplyTools();
};

class SkinApplier {
public:
    // `services` starts and cancels the archive's download, whose end comes
    // back to the applier that started it (while it lives). The database,
    // the services and the observer outlive the applier.
    SkinApplier(HeroDatabase& database, const Services& services, ApplyObserver& observer,
                ApplyTools tools = ApplyTools());
    ~SkinApplier();  // Stop()
    SkinApplier(const SkinApplier&) = delete;
    SkinApplier& operator=(const SkinApplier&) = delete;

    // Starts an apply of `choice` on a worker of its own, after joining the
    // previous apply's worker. False, starting nothing, once stopped or when
    // the hero has no skin of that number.
    bool Start(const SkinChoice& choice);
    // The user's cancel: the running apply lists nothing, its download is
    // stopped (its part file removed) and it ends with CancelledText.
    // Nothing when no apply runs. Waits at most `timeoutMs` for the end.
    void Cancel(int timeoutMs = 0);
    // The list of `gameDirectory` restored to its base and every hero's mark
    // back to 0 (when the list cannot be written, the marks stay with the
    // list); a running apply is cancelled (it lists nothing) and its download
    // stopped. True when the list was written.
    bool ClearAll(const Text& gameDirectory);
    // The hero's line removed from the list of `gameDirectory` (its archive
    // stays in Game) and its mark back to 0; only the marks follow the list
    // when it names no skin of the hero. False, changing nothing, while an
    // apply runs or when the list could not be written.
    bool Restore(const Text& gameDirectory, int record);
    // Shutdown: the running apply is cancelled (it lists nothing, and a
    // download's end registers nothing), its worker joined, and no apply
    // starts any more.
    void Stop();
    // Blocks until no apply runs or `timeoutMs` passed; true when none runs.
    bool WaitUntilIdle(int timeoutMs);

private:
    void Work(const SkinChoice& choice);
    void StartDownload();
    // The end of the download that an apply started: the archive is checked,
    // named and listed. Nothing when no apply waits for a download.
    void FinishDownload(const DownloadEnd& end);
    bool Register(const SkinChoice& choice, const Text& archiveName, const Text& share, const Text& heroName);
    // The marks of the heroes as the list stands after `written`.
    void Mark(const Text& gameDirectory, const ListWrite& written);
    void End(bool listed);
    bool Cancelled();
    bool HasSkin(const SkinChoice& choice);

    HeroDatabase& database_;
    const Services& services_;
    ApplyObserver& observer_;
    ApplyTools tools_;

    // Held around every lasting effect of an apply (its mark, its list line)
    // and around clear-all, so that a clear-all either comes after an apply's
    // effect and undoes it, or comes first and the apply makes none.
    std::mutex commit_;

    // Guards what follows. At most one apply runs: Start joins the previous
    // worker first, and the window keeps its button disabled until the end.
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    bool downloading_ = false;
    // Set by clear-all and Stop: the running apply leaves no mark, no
    // archive and no list line behind from then on.
    bool cancelled_ = false;
    bool userCancelled_ = false;  // by Cancel: the end says so
    bool stopped_ = false;
    SkinChoice choice_;  // of the apply whose download runs
    Text heroName_;
    Text archiveName_;  // the name it is saved and listed under
    Text share_;        // the share link it comes from
    Text address_;      // the archive's address
    // Owned, never detached: nothing may outlive the applier, not even a
    // worker still in its thread's own clean-up.
    std::thread worker_;
    // Its downloads' ends reach it only while it lives; closed first.
    CallbackGate<SkinApplier> downloadEnds_{this};
};

// The status texts an apply shows.
Text ResolvingText();                     // 正在为您获取下载地址...
Text ResolvedText();                      // 已获取到下载地址
Text ResolveFailedText();                 // 获取下载地址失败 /(ㄒoㄒ)/~~
Text ListWriteFailedText();               // 写入配置文件失败!
Text DownloadFailedText();                // 下载皮肤失败!
Text AppliedText(const Text& heroName);   // 应用：NAME 成功!
Text CancelledText();                     // 已取消
Text RestoredText(const Text& heroName);  // 已还原：NAME
// A failure's text with its reason after it in full-width parentheses
// ("下载皮肤失败!（服务器返回 404）"); the text alone without a reason.
Text WithReason(const Text& text, const Text& reason);
