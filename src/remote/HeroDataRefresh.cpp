/*
 * Brings the hero catalogue up to date once per start: a current one is opened as it stands, a
 * stale one is downloaded, checked, renamed into place and then opened. Run works on the caller's
 * thread and returns Pending when a download has started; its end comes back through
 * FinishDownload on the downloader's thread, which reads the target that Run stored. The target
 * and the report are shared under mutex_, and Publish stores each outcome and wakes Wait.
 */
#include "remote/HeroDataRefresh.h"

#include <chrono>
#include <climits>

#include "base/Log.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/FailPoint.h"
#include "platform/FileInUse.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "skins/ShareLink.h"
#include "skins/SkinApply.h"

namespace {

// The argument order turns round here: RenameOver takes the source first and the name it replaces
// second.
bool ReplaceFile(const Text& target, const Text& replacement) {
    platform::FailPoint();
    return platform::RenameOver(replacement, target);
}

}  // namespace

Text CatalogueHeldText() {
    return Gbk("可能您多运行了一个界面！");
}

HeroDataRefresh::HeroDataRefresh(HeroDatabase& database, Services services, CatalogueObserver& observer)
    : database_(database), services_(std::move(services)), observer_(observer) {}

HeroDataRefresh::~HeroDataRefresh() {
    // Closed before any member is destroyed; otherwise a download's end on the other thread could
    // run FinishDownload on a half-destroyed object.
    downloadEnds_.Close();
}

void HeroDataRefresh::Publish(const CatalogueReport& report) {
    // Pending reaches this point only through Reset and is no outcome worth a log line.
    if (report.outcome != CatalogueOutcome::Pending)
        Log("catalogue", Text("refresh: ") + CatalogueOutcomeName(report.outcome) +
                             (report.reason.empty() ? Text() : ", " + report.reason));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        report_ = report;
    }
    // Notified after the lock is released, so a woken Wait can take the mutex at once.
    ended_.notify_all();
}

void HeroDataRefresh::ShowBox(const Text& text, unsigned flags) {
    if (services_.messageBox) services_.messageBox(text, Gbk("提示"), flags);
}

// The catalogue has opened: the hero page leaves its waiting text, and the
// advertisement block is loaded; then, when `recordVersion`, x.ini records
// the published version. Once shutdown has begun before the pictures were all
// fetched, nothing is shown and x.ini is left alone.
void HeroDataRefresh::UseOpenedCatalogue(const Target& target, bool recordVersion) {
    observer_.CatalogueOpened();
    AdBlock block;
    // Without a readable block the version is not recorded either, so a catalogue that was stale
    // counts as stale again at the next start.
    if (!ReadAdBlock(database_, block)) return;
    // The links show at once; a slow banner server delays only its banners.
    observer_.AdBlockLoaded(block);
    if (!FetchAdPictures(
            block, HttpTimeoutsFrom(services_.settings), [this] { return observer_.Stopping(); },
            [this](int banner, const Bytes& picture) { observer_.AdPictureArrived(banner, picture); }))
        return;
    if (recordVersion) RecordHeroDataVersion(target.place.folder, target.published);
}

// A failed refresh: the old catalogue, when there is one, is used as it is;
// x.ini keeps its version.
CatalogueReport HeroDataRefresh::KeepOldCatalogue(const Target& target, const Text& reason) {
    if (!OpenLocalHeroData(database_, target.place.folder, target.place.password))
        return {CatalogueOutcome::Failed, reason};
    UseOpenedCatalogue(target, false);
    return {CatalogueOutcome::Kept, reason};
}

CatalogueReport HeroDataRefresh::RefreshStale(const Target& target, const Text& link) {
    const Text catalogue = target.place.folder + "\\" + kCatalogueFileName;
    // Tested before any request goes out, since a held file would block the rename that the
    // download ends in. A missing file cannot be held and goes straight on to the download.
    if (platform::IsRegularFile(catalogue) && platform::FileHeldOpenElsewhere(catalogue)) {
        if (!observer_.Stopping()) observer_.CatalogueHeld();
        return {CatalogueOutcome::Failed, "sj.edb is held by another running copy of the program"};
    }
    const ShareLinkResult resolved = ResolveShareLink(link, target.place.apiHost, HttpTimeoutsFrom(services_.settings));
    if (observer_.Stopping()) return {CatalogueOutcome::Failed, "the program ended during the refresh"};
    // Failure shows in two ways, an empty address or the failure text in the address's place;
    // without the second test that text would go to the downloader as an address.
    if (resolved.address.empty() || resolved.address == ShareLinkFailureText())
        return KeepOldCatalogue(target, "the catalogue's share link did not resolve");
    // Saved as the catalogue whatever the share calls its file.
    observer_.DownloadingCatalogue(kCatalogueFileName);
    DownloadRequest request;
    request.address = resolved.address;
    // The same folder as the catalogue, so that the later rename stays on one volume.
    request.directory = target.place.folder;
    request.fileName = kCatalogueFileName;
    request.maxLength = kMaxCatalogueBytes;
    request.ended = downloadEnds_.Bind([](HeroDataRefresh& refresh, const DownloadEnd& end) { refresh.FinishDownload(end); });
    // A missing downloader counts as a refusal. Once the start succeeds, the end may arrive on the
    // other thread before this method returns.
    if (!services_.startDownload || !services_.startDownload(request))
        return KeepOldCatalogue(target, "the downloader refused the catalogue's address");
    return {CatalogueOutcome::Pending, Text()};
}

CatalogueReport HeroDataRefresh::RefreshCurrent(const Target& target) {
    // No download starts here: with version 5 in x.ini and 5 published, a deleted sj.edb is
    // reported as Absent.
    if (!platform::IsRegularFile(target.place.folder + "\\" + kCatalogueFileName))
        return {CatalogueOutcome::Absent, "there is no sj.edb"};
    if (!OpenLocalHeroData(database_, target.place.folder, target.place.password))
        return {CatalogueOutcome::Failed, "sj.edb does not open with the catalogue password"};
    // The published number is handed on even when x.ini holds a higher one: stored 7 and published
    // 5 passes 5.
    UseOpenedCatalogue(target, true);
    return {CatalogueOutcome::Opened, Text()};
}

CatalogueReport HeroDataRefresh::Finish(const Target& target, const Text& downloaded, bool complete,
                                        const Text& reason) {
    const ProgramPlace& place = target.place;
    const Text catalogue = place.folder + "\\" + kCatalogueFileName;
    const Text failed = Gbk("加载广告数据失败！");
    // An incomplete file is not opened at all; None only fills the place, and `complete` decides
    // below.
    const CatalogueError refused =
        complete ? CheckCandidateCatalogue(downloaded, place.password) : CatalogueError::None;
    if (!complete || refused != CatalogueError::None) {
        platform::RemoveFileIfPresent(downloaded);
        ShowBox(WithReason(failed, complete ? Gbk("下载的广告数据无法打开") : reason), platform::kMbOk);
        if (!complete) return KeepOldCatalogue(target, "the catalogue's download did not complete");
        return KeepOldCatalogue(target, refused == CatalogueError::NeedsRepair
                                            ? "the downloaded catalogue is cut short or has bytes after its records"
                                            : "the downloaded catalogue does not open");
    }
    // Up to here the old sj.edb is untouched, so each failure can still fall back on it.
    if (!ReplaceFile(catalogue, downloaded)) {
        platform::RemoveFileIfPresent(downloaded);
        ShowBox(CatalogueHeldText(), platform::kMbIconInformation);
        return KeepOldCatalogue(target, "sj.edb could not be replaced (held by another running copy?)");
    }
    // The old catalogue has been replaced by now, so a failure here is Failed and not Kept.
    if (!OpenLocalHeroData(database_, place.folder, place.password)) {
        ShowBox(failed, platform::kMbOk);
        return {CatalogueOutcome::Failed, "the new sj.edb does not open"};
    }
    UseOpenedCatalogue(target, true);
    return {CatalogueOutcome::Downloaded, Text()};
}

CatalogueReport HeroDataRefresh::Run(const ProgramPlace& place, std::int32_t published, const Text& link) {
    const Target target{place, published};
    {
        // Set before the refresh starts, because FinishDownload may read the target while Run is
        // still working. The report goes back to Pending so that Wait does not return an earlier
        // run's outcome.
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = target;
        targetSet_ = true;
        report_ = CatalogueReport();
    }
    const CatalogueReport report =
        HeroDataIsStale(place.folder, published) ? RefreshStale(target, link) : RefreshCurrent(target);
    // Pending is not published: the download may already have ended on its own thread, and storing
    // Pending now would wipe out its outcome and leave Wait to time out.
    if (report.outcome != CatalogueOutcome::Pending) Publish(report);
    return report;
}

void HeroDataRefresh::FinishDownload(const DownloadEnd& end) {
    const Text& downloaded = end.downloaded;
    Target target;
    {
        // Copied out so that the lock is free during the long work below; Publish takes the same
        // non-recursive mutex and would deadlock if it were still held. With no Run before it, the
        // settings give the place and 0 stands for the version.
        std::lock_guard<std::mutex> lock(mutex_);
        target = targetSet_ ? target_ : Target{ProgramPlaceFromSettings(services_.settings), 0};
    }
    if (observer_.Stopping()) {
        // The program is ending: the old catalogue stays, the part goes.
        platform::RemoveFileIfPresent(downloaded);
        Publish({CatalogueOutcome::Failed, "the program ended during the download"});
        return;
    }
    // Published after Finish has also dealt with the banners, so Wait covers their fetching too.
    Publish(Finish(target, downloaded, end.complete, DownloadFailureText(end.failure)));
}

void HeroDataRefresh::Reset() {
    // Waiters woken by this find Pending again and go on waiting.
    Publish(CatalogueReport());
}

void HeroDataRefresh::Abandon(const Text& reason) {
    Publish({CatalogueOutcome::Failed, reason});
}

CatalogueReport HeroDataRefresh::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested first, so an outcome already stored returns at once, and spurious
    // wake-ups are ignored. After a timeout report_ still holds Pending, which tells the caller
    // enough.
    ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [this] { return report_.outcome != CatalogueOutcome::Pending; });
    return report_;
}

ProgramPlace ProgramPlaceFromSettings(const Settings& settings) {
    // The order must follow the fields of ProgramPlace; all four are Text, so a swap would still
    // compile.
    return {platform::ProgramDirectory(), settings.makerHost, settings.apiHost, settings.cataloguePassword};
}

const char* CatalogueOutcomeName(CatalogueOutcome outcome) {
    switch (outcome) {
        case CatalogueOutcome::Pending:
            return "pending";
        case CatalogueOutcome::Opened:
            return "opened";
        case CatalogueOutcome::Downloaded:
            return "downloaded";
        case CatalogueOutcome::Kept:
            return "kept";
        case CatalogueOutcome::Failed:
            return "failed";
        case CatalogueOutcome::Absent:
            return "absent";
    }
    // Reached only by a value outside the enumeration.
    return "failed";
}

std::int32_t StoredHeroDataVersion(const Text& folder) {
    const std::int64_t stored = TextToInteger(platform::ReadIniText(folder + "\\x.ini", "gg", "g", "0"));
    // Clamped, not cast: 2147483648 becomes 2147483647, where a plain cast would give a negative
    // version that looks stale.
    if (stored > INT32_MAX) return INT32_MAX;
    if (stored < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(stored);
}

bool HeroDataIsStale(const Text& folder, std::int32_t published) {
    // Equal versions are current. No x.ini and an unreachable server give 0 < 0, which is false,
    // so nothing is downloaded.
    return StoredHeroDataVersion(folder) < published;
}

bool OpenLocalHeroData(HeroDatabase& database, const Text& folder, const Text& password) {
    // When it is open already, `folder` and `password` are not looked at.
    if (database.IsOpen()) return true;  // opened once per run
    return database.Open(folder + "\\" + kCatalogueFileName, password);
}

CatalogueError CheckCandidateCatalogue(const Text& path, const Text& password) {
    // A separate local object, so the check leaves the program's database alone and is over before
    // the rename.
    CatalogueFile candidate;
    candidate.Open(path, password, CatalogueAccess::Candidate);
    // The verdict comes from LastError, as a plain success or failure would not tell NeedsRepair
    // from the other errors.
    return candidate.LastError();
}
