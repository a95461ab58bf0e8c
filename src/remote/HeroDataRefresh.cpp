#include "remote/HeroDataRefresh.h"

#include "app/Globals.h"
#include "app/Settings.h"
#include "catalog/HeroDatabase.h"
#include "platform/IniFile.h"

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
    HeroDatabase& database = TheHeroDatabase();
    if (database.IsOpen()) return true;  // opened once per run
    return database.Open(folder + "\\sj.edb", LoadSettings(folder + "\\x.ini").cataloguePassword);
}

// A stale catalogue is replaced by a download of the published one; until
// that download exists here, a stale catalogue stays closed, as it would while
// its download runs.
void RefreshHeroData() {
    const Text folder = platform::ProgramDirectory();
    if (HeroDataIsStale(folder, adDataVersion.load())) return;
    OpenLocalHeroData(folder);
}
