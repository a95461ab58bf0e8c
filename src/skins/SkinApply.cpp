#include "skins/SkinApply.h"

#include <chrono>
#include <system_error>

#include "base/Log.h"
#include "base/Url.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "skins/AppliedSkins.h"
#include "skins/ArchiveList.h"
#include "skins/ArchiveName.h"
#include "skins/ArchiveRecord.h"
#include "skins/ZipCheck.h"

Text ResolvingText() {
    return Gbk("正在为您获取下载地址...");
}
Text ResolvedText() {
    return Gbk("已获取到下载地址");
}
Text ResolveFailedText() {
    return Gbk("获取下载地址失败 /(ㄒoㄒ)/~~");
}
Text ListWriteFailedText() {
    return Gbk("写入配置文件失败!");
}
Text DownloadFailedText() {
    return Gbk("下载皮肤失败!");
}
Text AppliedText(const Text& heroName) {
    return Gbk("应用：") + heroName + Gbk(" 成功!");
}
Text CancelledText() {
    return Gbk("已取消");
}
Text RestoredText(const Text& heroName) {
    return Gbk("已还原：") + heroName;
}
Text WithReason(const Text& text, const Text& reason) {
    return reason.empty() ? text : text + Gbk("（") + reason + Gbk("）");
}

namespace {

Text ArchivePath(const Text& gameDirectory, const Text& archiveName) {
    return gameDirectory + "\\Game\\" + archiveName;
}

}  // namespace

ApplyTools::ApplyTools()
    : writeList([](const Text& gameDirectory, const ListChange& change) {
          return WriteArchiveList(gameDirectory, change);
      }) {}

SkinApplier::SkinApplier(HeroDatabase& database, const Services& services, ApplyObserver& observer, ApplyTools tools)
    : database_(database), services_(services), observer_(observer), tools_(std::move(tools)) {}

SkinApplier::~SkinApplier() {
    downloadEnds_.Close();
    Stop();
}

bool SkinApplier::Cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

// Every end of an apply comes here; the observer hears of it before a new
// apply can start.
void SkinApplier::End(bool listed) {
    bool userCancelled = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        userCancelled = userCancelled_;
    }
    if (userCancelled && !listed) observer_.Status(CancelledText());
    observer_.Ended(listed);
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    changed_.notify_all();
}

// Lists `archiveName`, recorded as saved from `share`, and shows the outcome;
// nothing when the apply was cancelled.
bool SkinApplier::Register(const SkinChoice& choice, const Text& archiveName, const Text& share, const Text& heroName) {
    std::lock_guard<std::mutex> commit(commit_);
    if (Cancelled()) return false;
    const ListChange change = ApplyListChange(heroName, choice.skin, archiveName, share);
    const ListWrite written = tools_.writeList(choice.gameDirectory, change);
    Mark(choice.gameDirectory, written);
    if (!written.written) {
        observer_.Status(WithReason(ListWriteFailedText(), written.reason));
        return false;
    }
    Log("apply", "listed " + archiveName + " for " + heroName + ", skin " + std::to_string(choice.skin));
    // The game loads the later of two archives that hold one file: said,
    // not prevented.
    Text status = AppliedText(heroName);
    for (const ArchiveOverlap& overlap : FindArchiveOverlaps(choice.gameDirectory, change.skin, written.state.skins))
        status += " " + OverlapText(overlap);
    observer_.Marked(choice.record, choice.skin, status);
    return true;
}

void SkinApplier::Mark(const Text& gameDirectory, const ListWrite& written) {
    // A list that could not even be read tells nothing: the marks stay.
    if (written.written) {
        SetAppliedMarks(database_, written.state.skins);
    } else {
        SyncAppliedMarks(database_, gameDirectory);
    }
}

// A skin number the hero's record does not count is never applied: its
// fields belong to other skins or to nothing. GoTo past the end lands on the
// last record, which is another hero.
bool SkinApplier::HasSkin(const SkinChoice& choice) {
    if (choice.skin < 1 || choice.record < 1) return false;
    return database_.Use([&choice](HeroCursor& c) {
        return c.GoTo(choice.record) && c.CurrentRecordNumber() == choice.record && choice.skin <= c.ReadSkinCount();
    });
}

bool SkinApplier::Start(const SkinChoice& choice) {
    if (!HasSkin(choice)) return false;
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::move(worker_);
    }
    // The previous apply has ended or is ending.
    if (previous.joinable()) previous.join();
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the lock that Stop takes: either it finds this worker
    // and joins it, or none is started.
    if (stopped_) return false;
    ++running_;
    cancelled_ = false;
    userCancelled_ = false;
    observer_.Started(choice.record);
    worker_ = std::thread([this, choice] {
        SetLogThreadName("apply");
        Work(choice);
    });
    return true;
}

void SkinApplier::Cancel(int timeoutMs) {
    bool downloading = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ == 0) return;
        cancelled_ = true;
        userCancelled_ = true;
        downloading = downloading_;
    }
    // A download not started yet is refused by StartDownload, which finds the
    // apply cancelled; one that starts after this check is stopped there.
    if (downloading && services_.cancelDownload) services_.cancelDownload(timeoutMs);
}

void SkinApplier::Stop() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        if (running_ > 0) cancelled_ = true;
        worker = std::move(worker_);
    }
    // Bounded: the worker's requests have their timeouts, and from here on
    // it writes nothing.
    if (worker.joinable()) worker.join();
}

bool SkinApplier::WaitUntilIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return running_ == 0; });
}

// The worker: resolve, register a readable archive already in place or
// start its download.
void SkinApplier::Work(const SkinChoice& choice) {
    // The catalogue's lock is held for the record's reads only, never across
    // the requests below.
    const SkinToApply applied = database_.ReadSkinToApply(choice.record, choice.skin);
    if (Cancelled()) {
        End(false);
        return;
    }
    observer_.Status(ResolvingText());
    Log("apply", "apply " + applied.heroName + " skin " + std::to_string(choice.skin) + " from " +
                     RedactedAddress(applied.shareLink));

    const ShareLinkResult resolved = tools_.resolve(applied.shareLink, choice.apiHost, HttpTimeoutsFrom(services_.settings));
    // A name Windows would read as another file, the catalogue's name, a game
    // archive's or the list's own name would replace what the game needs:
    // such shares are refused.
    const bool refusedName = !resolved.archiveName.empty() && !IsSkinArchiveName(resolved.archiveName);
    observer_.Located(refusedName ? Text() : resolved.archiveName, resolved.address);
    if (Cancelled()) {
        End(false);
        return;
    }
    if (resolved.address.empty() || resolved.address == ShareLinkFailureText() || refusedName) {
        observer_.Status(WithReason(ResolveFailedText(), refusedName ? Gbk("分享的文件名不安全") : resolved.reason));
        End(false);
        return;
    }

    // A file in Game is reused only when the record says it was saved from
    // this very share: two shares may name their files alike, and a file the
    // tool did not save is never replaced. A clash gets a name of its own.
    const Text share = applied.shareLink;
    const Text archiveName = ArchiveSaveName(choice.gameDirectory, resolved.archiveName, share);
    if (archiveName.empty()) {
        observer_.Status(WithReason(DownloadFailedText(), Gbk("无法为文件命名")));
        End(false);
        return;
    }
    observer_.Located(archiveName, resolved.address);
    // An owned copy counts only when it still reads as an archive; a damaged
    // one is downloaded again and replaced.
    if (RecordOwnsArchive(choice.gameDirectory, archiveName, share) &&
        IsReadableZipFile(ArchivePath(choice.gameDirectory, archiveName))) {
        End(Register(choice, archiveName, share, applied.heroName));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        downloading_ = true;
        choice_ = choice;
        heroName_ = applied.heroName;
        archiveName_ = archiveName;
        share_ = share;
        address_ = resolved.address;
    }
    observer_.Status(ResolvedText());
    StartDownload();
}

// The download, on the worker's thread.
void SkinApplier::StartDownload() {
    Text directory, archiveName, address;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        directory = choice_.gameDirectory + "\\Game\\";
        archiveName = archiveName_;
        address = address_;
    }
    // Reported first: a task that ends at once reports its end after this.
    observer_.DownloadStarted();
    DownloadRequest request;
    request.address = address;
    request.directory = directory;
    request.fileName = archiveName;
    request.maxLength = services_.settings.maxArchiveBytes;
    request.ended = downloadEnds_.Bind([](SkinApplier& applier, const DownloadEnd& end) { applier.FinishDownload(end); });
    if (!Cancelled() && services_.startDownload && services_.startDownload(request)) {
        // A clear-all between the resolution and the start found no download
        // to stop.
        if (Cancelled() && services_.cancelDownload) services_.cancelDownload(5000);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        downloading_ = false;
    }
    observer_.DownloadRefused();
    if (!Cancelled()) observer_.Status(WithReason(DownloadFailedText(), Gbk("无法开始下载")));
    End(false);
}

void SkinApplier::FinishDownload(const DownloadEnd& end) {
    const Text& downloaded = end.downloaded;
    const bool complete = end.complete;
    SkinChoice choice;
    Text heroName, archiveName, share;
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Not an apply's download: nothing of ours to finish.
        if (!downloading_) return;
        downloading_ = false;
        stopped = stopped_;
        choice = choice_;
        heroName = heroName_;
        archiveName = archiveName_;
        share = share_;
    }
    if (stopped) {
        // Stopped by the shutdown: nothing is registered.
        platform::RemoveFileIfPresent(downloaded);
        End(false);
        return;
    }
    observer_.DownloadEnded(complete);
    if (Cancelled()) {
        // Stopped by clear-all or the user: the archive is neither kept nor listed.
        platform::RemoveFileIfPresent(downloaded);
        End(false);
        return;
    }

    // Only a complete, readable archive gets the archive's name, and only
    // one that is still free or ours: a file may have come in the meantime.
    archiveName = ArchiveSaveName(choice.gameDirectory, archiveName, share);
    const Text target = ArchivePath(choice.gameDirectory, archiveName);
    // The first failure found is the one told.
    Text why = complete ? Text() : DownloadFailureText(end.failure);
    if (complete && archiveName.empty()) why = Gbk("无法为文件命名");
    // Whether this apply brings the file: one it saved and cannot list is
    // nobody's, and would only push the next try to another name.
    bool created = false;
    if (complete && !archiveName.empty()) {
        why = DescribeZipReport(CheckZipFileReport(downloaded));
        created = !platform::PathExists(target);
        if (why.empty() && !platform::RenameOver(downloaded, target)) why = Gbk("无法保存文件");
    }
    if (!complete || !why.empty()) {
        platform::RemoveFileIfPresent(downloaded);
        observer_.Status(WithReason(DownloadFailedText(), why));
        End(false);
        return;
    }
    const bool listed = Register(choice, archiveName, share, heroName);
    if (!listed && created) {
        platform::RemoveFileIfPresent(target);
        Log("apply", "removed " + target + ": saved by this apply, not listed");
    }
    End(listed);
}

bool SkinApplier::ClearAll(const Text& gameDirectory) {
    bool downloading = false;
    bool listed = false;
    {
        std::lock_guard<std::mutex> commit(commit_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (running_ > 0) cancelled_ = true;
            downloading = downloading_;
        }
        const ListWrite written = tools_.writeList(gameDirectory, ClearListChange());
        Mark(gameDirectory, written);
        listed = written.written;
        Log("apply", Text("clear-all: ") + (listed ? "the list is its base again" : "not written, " + written.reason));
        observer_.Cleared(listed, written.reason);
    }
    // Outside the lock: the cancel waits for the download's end, which takes
    // it; the end finds the apply cancelled and lists nothing.
    if (downloading && services_.cancelDownload) services_.cancelDownload(5000);
    return listed;
}

bool SkinApplier::Restore(const Text& gameDirectory, int record) {
    std::lock_guard<std::mutex> commit(commit_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ > 0) return false;
    }
    const Text heroName = database_.HeroName(record);
    if (heroName.empty()) return false;
    const ListWrite written = tools_.writeList(gameDirectory, RestoreListChange(heroName));
    Mark(gameDirectory, written);
    if (!written.written) {
        observer_.Status(WithReason(ListWriteFailedText(), written.reason));
        return false;
    }
    observer_.Restored(record, RestoredText(heroName));
    return true;
}
