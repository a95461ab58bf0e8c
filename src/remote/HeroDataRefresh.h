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

#include <cstdint>

#include "base/Text.h"
#include "catalog/CatalogueFile.h"

// The program's directory (sj.edb, x.ini) and the settings the start-up uses.
struct ProgramPlace {
    Text folder;
    Text makerHost;
    Text apiHost;
    Text password;
};

// The program's directory and the settings of its x.ini.
ProgramPlace ProgramPlaceFromSettings();

enum class CatalogueOutcome {
    Pending,     // the download runs; FinishHeroDataDownload decides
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

// Runs after the version check, on the start-up worker. Loads the
// advertisement block of whatever catalogue it opens.
CatalogueReport RefreshHeroData(const ProgramPlace& place);
// The same for the program's own directory and settings.
void RefreshHeroData();
// The outcome once the refresh that the last RefreshHeroData started has
// ended (a download may still run); Pending when `timeoutMs` ran out first.
CatalogueReport WaitForHeroDataRefresh(int timeoutMs);
// Forgets the outcome of an earlier refresh: Pending until the next one ends.
void ResetHeroDataRefresh();
// Ends this run's refresh without running it (the program is ending), so
// that nobody waits for it.
void AbandonHeroDataRefresh(const Text& reason);

// The version of the local catalogue: x.ini section "gg" key "g" in `folder`, 0 when absent.
std::int32_t StoredHeroDataVersion(const Text& folder);
// Whether the local catalogue of `folder` is older than `published`.
bool HeroDataIsStale(const Text& folder, std::int32_t published);
// The branch for a current catalogue: opens `folder`\sj.edb as the process's
// hero catalogue; false when it is absent or does not open.
bool OpenLocalHeroData(const Text& folder);
bool OpenLocalHeroData(const Text& folder, const Text& password);
// Why the file at `path` cannot replace the catalogue: None when it opens
// with `password` and needs no repair. Its bytes are never changed.
CatalogueError CheckCandidateCatalogue(const Text& path, const Text& password);
