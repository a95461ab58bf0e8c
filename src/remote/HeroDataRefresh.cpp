#include "remote/HeroDataRefresh.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "app/Downloads.h"
#include "app/Globals.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/FailPoint.h"
#include "platform/FileInUse.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "skins/ShareLink.h"
#include "ui/AdSlots.h"
#include "ui/HeroList.h"

namespace {

const char* const kCatalogueName = "sj.edb";

// The refresh of this run: where it works, and its outcome once known. The
// download's end arrives on the downloader's thread and needs the place.
struct RefreshState {
    std::mutex mutex;
    std::condition_variable ended;
    ProgramPlace place;
    bool placeSet = false;
    CatalogueReport report;
};

RefreshState& State() {
    static auto* state = new RefreshState;  // never destroyed: the downloader may still call at exit
    return *state;
}

void Publish(const CatalogueReport& report) {
    RefreshState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.report = report;
    }
    state.ended.notify_all();
}

bool ReplaceFile(const Text& target, const Text& replacement) {
    platform::FailPoint();
    return platform::RenameOver(replacement, target);
}

void ShowHeldMessage() {
    platform::ShowMessageBox(Gbk("可能您多运行了一个界面！"), Gbk("提示"), platform::kMbIconInformation);
}

// From the start-up worker the box goes to the window thread, so that a box
// waiting for its answer never holds the worker that shutdown joins. Without
// a window (the CLI) it is shown here; once shutdown has begun, not at all.
void TellHeldFromWorker() {
    if (ShuttingDown()) return;
    if (!mainWindow.Post(&ShowHeldMessage)) ShowHeldMessage();
}

// The catalogue has opened: the hero page leaves its waiting text, and the
// advertisement block is loaded.
void UseOpenedCatalogue(const ProgramPlace& place, bool recordVersion) {
    OnHeroCatalogueOpened();
    LoadAdBlock(place.folder, recordVersion);
}

// A failed refresh: the old catalogue, when there is one, is used as it is;
// x.ini keeps its version.
CatalogueReport KeepOldCatalogue(const ProgramPlace& place, const Text& reason) {
    if (!OpenLocalHeroData(place.folder, place.password)) return {CatalogueOutcome::Failed, reason};
    UseOpenedCatalogue(place, false);
    return {CatalogueOutcome::Kept, reason};
}

CatalogueReport RefreshStale(const ProgramPlace& place) {
    const Text catalogue = place.folder + "\\" + kCatalogueName;
    if (platform::IsRegularFile(catalogue) && platform::FileHeldOpenElsewhere(catalogue)) {
        TellHeldFromWorker();
        return {CatalogueOutcome::Failed, "sj.edb is held by another running copy of the program"};
    }
    const ShareLinkResult resolved = ResolveShareLink(adDataLink.Get(), place.apiHost);
    if (ShuttingDown()) return {CatalogueOutcome::Failed, "the program ended during the refresh"};
    if (resolved.address.empty() || resolved.address == ShareLinkFailureText())
        return KeepOldCatalogue(place, "the catalogue's share link did not resolve");
    // Saved as the catalogue whatever the share calls its file: another name
    // would send the download's end to the skin step, which would register
    // the catalogue as a game archive.
    currentArchiveName.Set(kCatalogueName);
    if (!AddDownload(resolved.address, place.folder, kCatalogueName))
        return KeepOldCatalogue(place, "the downloader refused the catalogue's address");
    return {CatalogueOutcome::Pending, Text()};
}

CatalogueReport RefreshCurrent(const ProgramPlace& place) {
    if (!platform::IsRegularFile(place.folder + "\\" + kCatalogueName))
        return {CatalogueOutcome::Absent, "there is no sj.edb"};
    if (!OpenLocalHeroData(place.folder, place.password))
        return {CatalogueOutcome::Failed, "sj.edb does not open with the catalogue password"};
    UseOpenedCatalogue(place, true);
    return {CatalogueOutcome::Opened, Text()};
}

CatalogueReport FinishDownload(const ProgramPlace& place, const Text& downloaded, bool complete) {
    const Text catalogue = place.folder + "\\" + kCatalogueName;
    const Text failed = Gbk("加载广告数据失败！");
    const CatalogueError refused =
        complete ? CheckCandidateCatalogue(downloaded, place.password) : CatalogueError::None;
    if (!complete || refused != CatalogueError::None) {
        platform::RemoveFileIfPresent(downloaded);
        platform::ShowMessageBox(failed, Gbk("提示"), platform::kMbOk);
        if (!complete) return KeepOldCatalogue(place, "the catalogue's download did not complete");
        return KeepOldCatalogue(place, refused == CatalogueError::NeedsRepair
                                           ? "the downloaded catalogue is cut short or has bytes after its records"
                                           : "the downloaded catalogue does not open");
    }
    if (!ReplaceFile(catalogue, downloaded)) {
        platform::RemoveFileIfPresent(downloaded);
        ShowHeldMessage();
        return KeepOldCatalogue(place, "sj.edb could not be replaced (held by another running copy?)");
    }
    if (!OpenLocalHeroData(place.folder, place.password)) {
        platform::ShowMessageBox(failed, Gbk("提示"), platform::kMbOk);
        return {CatalogueOutcome::Failed, "the new sj.edb does not open"};
    }
    UseOpenedCatalogue(place, true);
    return {CatalogueOutcome::Downloaded, Text()};
}

}  // namespace

ProgramPlace ProgramPlaceFromSettings() {
    const Settings settings = LoadSettings();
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
    return "failed";
}

std::int32_t StoredHeroDataVersion(const Text& folder) {
    const std::int64_t stored = TextToInteger(platform::ReadIniText(folder + "\\x.ini", "gg", "g", "0"));
    if (stored > INT32_MAX) return INT32_MAX;
    if (stored < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(stored);
}

bool HeroDataIsStale(const Text& folder, std::int32_t published) {
    return StoredHeroDataVersion(folder) < published;
}

bool OpenLocalHeroData(const Text& folder) {
    return OpenLocalHeroData(folder, LoadSettings(folder + "\\x.ini").cataloguePassword);
}

bool OpenLocalHeroData(const Text& folder, const Text& password) {
    HeroDatabase& database = TheHeroDatabase();
    if (database.IsOpen()) return true;  // opened once per run
    return database.Open(folder + "\\" + kCatalogueName, password);
}

CatalogueError CheckCandidateCatalogue(const Text& path, const Text& password) {
    CatalogueFile candidate;
    candidate.Open(path, password, CatalogueAccess::Candidate);
    return candidate.LastError();
}

CatalogueReport RefreshHeroData(const ProgramPlace& place) {
    {
        RefreshState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.place = place;
        state.placeSet = true;
        state.report = CatalogueReport();
    }
    const CatalogueReport report =
        HeroDataIsStale(place.folder, adDataVersion.load()) ? RefreshStale(place) : RefreshCurrent(place);
    if (report.outcome != CatalogueOutcome::Pending) Publish(report);
    return report;
}

void RefreshHeroData() {
    RefreshHeroData(ProgramPlaceFromSettings());
}

void FinishHeroDataDownload(const Text& downloaded, bool complete) {
    ProgramPlace place;
    {
        RefreshState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        place = state.placeSet ? state.place : ProgramPlaceFromSettings();
    }
    if (ShuttingDown()) {
        // The program is ending: the old catalogue stays, the part goes.
        platform::RemoveFileIfPresent(downloaded);
        Publish({CatalogueOutcome::Failed, "the program ended during the download"});
        return;
    }
    Publish(FinishDownload(place, downloaded, complete));
}

void ResetHeroDataRefresh() {
    Publish(CatalogueReport());
}

void AbandonHeroDataRefresh(const Text& reason) {
    Publish({CatalogueOutcome::Failed, reason});
}

CatalogueReport WaitForHeroDataRefresh(int timeoutMs) {
    RefreshState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return state.report.outcome != CatalogueOutcome::Pending; });
    return state.report;
}
