// The hero catalogue at start-up: "sj.edb" in the program's directory is
// opened when its version, recorded in x.ini, is not older than the version
// the maker publishes; otherwise the published catalogue is downloaded and
// replaces it.
//
// A refresh never loses the working catalogue: the download arrives under a
// temporary name beside it and replaces "sj.edb" only once it opens with the
// access password as it is, whole: a file that opening would have to mend
// (cut short, or with bytes after its records) is refused, since mending it
// would keep only the records that arrived. When the refresh fails, the old
// catalogue is opened and its advertisement block loaded, but x.ini keeps the
// old version, so the next start tries again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/CallbackGate.h"
#include "base/Text.h"
#include "catalog/CatalogueFile.h"
#include "catalog/HeroDatabase.h"
#include "net/Services.h"
#include "platform/Settings.h"
#include "remote/AdBlock.h"

// The program's directory (sj.edb, x.ini) and the settings the start-up uses.
struct ProgramPlace {
    Text folder;
    Text makerHost;
    Text apiHost;
    Text password;
};

// The program's directory and `settings`.
ProgramPlace ProgramPlaceFromSettings(const Settings& settings);

enum class CatalogueOutcome {
    Pending,     // the download runs; its end decides
    Opened,      // current: the local catalogue opened
    Downloaded,  // stale: replaced by the download and opened
    Kept,        // stale, the refresh failed: the old catalogue opened
    Failed,      // no catalogue open for this run
    Absent,      // current, but there is no catalogue file
};
const char* CatalogueOutcomeName(CatalogueOutcome outcome);

struct CatalogueReport {
    CatalogueOutcome outcome = CatalogueOutcome::Pending;
    Text reason;  // why a refresh failed or a catalogue stayed closed
};

// What the refresh tells the program as it goes. Calls come from the thread
// that runs the step: the start-up worker, or the downloader's thread for the
// end of the catalogue's download.
class CatalogueObserver {
public:
    virtual ~CatalogueObserver() = default;
    // True once shutdown has begun: no further step or request starts.
    virtual bool Stopping() { return false; }
    // The catalogue is about to be downloaded under the name `fileName`.
    virtual void DownloadingCatalogue(const Text& /*fileName*/) {}
    // A catalogue has opened: the hero page may leave its waiting text.
    virtual void CatalogueOpened() {}
    // The advertisement block of the opened catalogue, before its pictures;
    // then each banner's picture as it arrives (empty: none came).
    virtual void AdBlockLoaded(const AdBlock& /*block*/) {}
    virtual void AdPictureArrived(int /*banner*/, const Bytes& /*picture*/) {}
    // Another running copy holds sj.edb (found by the start-up worker): the
    // box "可能您多运行了一个界面！" is the observer's to show, away from the worker.
    virtual void CatalogueHeld() {}
};

// The box's text when another running copy holds sj.edb (title "提示").
Text CatalogueHeldText();

// The catalogue refresh of one run. The download's end arrives on the
// downloader's thread and needs the place of the refresh that started it, so
// the refresh is an object, and the end comes back to it. It starts the download
// and shows the boxes of a failed one through `services`.
class HeroDataRefresh {
public:
    // Opens its catalogues into `database`, which outlives it.
    HeroDataRefresh(HeroDatabase& database, Services services, CatalogueObserver& observer);
    ~HeroDataRefresh();
    HeroDataRefresh(const HeroDataRefresh&) = delete;
    HeroDataRefresh& operator=(const HeroDataRefresh&) = delete;

    // Runs after the version check, on the calling thread: `published` and
    // `link` are the catalogue version and share link of the remote
    // configuration. Loads the advertisement block of whatever catalogue it
    // opens. Pending while the catalogue's download runs.
    CatalogueReport Run(const ProgramPlace& place, std::int32_t published, const Text& link);
    // The outcome once the refresh that the last Run started has ended (a
    // download may still run); Pending when `timeoutMs` ran out first.
    CatalogueReport Wait(int timeoutMs);
    // Forgets the outcome of an earlier refresh: Pending until the next one ends.
    void Reset();
    // Ends this run's refresh without running it (the program is ending), so
    // that nobody waits for it.
    void Abandon(const Text& reason);

    const Services& services() const { return services_; }

private:
    void Publish(const CatalogueReport& report);
    // The end of the catalogue's download (the downloader's thread).
    void FinishDownload(const DownloadEnd& end);
    // The place and published version of the refresh that runs.
    struct Target {
        ProgramPlace place;
        std::int32_t published = 0;
    };
    void UseOpenedCatalogue(const Target& target, bool recordVersion);
    CatalogueReport KeepOldCatalogue(const Target& target, const Text& reason);
    CatalogueReport RefreshStale(const Target& target, const Text& link);
    CatalogueReport RefreshCurrent(const Target& target);
    CatalogueReport Finish(const Target& target, const Text& downloaded, bool complete, const Text& reason);
    void ShowBox(const Text& text, unsigned flags);

    HeroDatabase& database_;
    const Services services_;
    CatalogueObserver& observer_;
    std::mutex mutex_;
    std::condition_variable ended_;
    Target target_;
    bool targetSet_ = false;
    CatalogueReport report_;
    // Its download's end reaches it only while it lives; closed first.
    CallbackGate<HeroDataRefresh> downloadEnds_{this};
};

// The version of the local catalogue: x.ini section "gg" key "g" in `folder`, 0 when absent.
std::int32_t StoredHeroDataVersion(const Text& folder);
// Whether the local catalogue of `folder` is older than `published`.
bool HeroDataIsStale(const Text& folder, std::int32_t published);
// The branch for a current catalogue: opens `folder`\sj.edb into `database`
// (unless it is open already); false when it is absent or does not open.
bool OpenLocalHeroData(HeroDatabase& database, const Text& folder, const Text& password);
// Why the file at `path` cannot replace the catalogue: None when it opens
// with `password` and needs no repair. Its bytes are never changed.
CatalogueError CheckCandidateCatalogue(const Text& path, const Text& password);
