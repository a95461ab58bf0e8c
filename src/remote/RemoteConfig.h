// The remote configuration document on the maker's web server and the start-up
// check built on it: the newest program version, the official site, the
// catalogue's version and share link, and the update notice.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Text.h"
#include "base/Version.h"
#include "net/Http.h"
#include "remote/HeroDataRefresh.h"

// The values of one document; a key that is missing, or not followed by "||",
// leaves its value empty (0 for a number).
struct RemoteConfig {
    std::int32_t announcedVersion = 0;  // "版本号="
    Text officialSite;                  // "官方网站="
    std::int32_t adDataVersion = 0;     // "广告数据是否更新="
    Text adDataLink;                    // "广告数据="
    Text notice;                        // "更新提示="
};

// The version of this program as the maker's document announces versions:
// its major number.
constexpr std::int32_t kProgramVersion = SKINHELPER_VERSION_MAJOR;

// Each key is searched with its "=" from the start of the document, case as
// written; its value runs to the next "||", taken exactly.
RemoteConfig ParseRemoteConfig(const Text& document);
// "http://" host "/guanggaowei/gengxin.txt"; empty for an empty host.
Text RemoteConfigAddress(const Text& makerHost);
// The document from the maker's host; an empty host makes no request and
// gives the values of an unreachable server.
RemoteConfig FetchRemoteConfig(const Text& makerHost, const HttpTimeouts& timeouts);
bool AnnouncesNewerVersion(const RemoteConfig& config);

struct StartUpReport {
    RemoteConfig config;
    bool updateNotice = false;  // a newer version: the catalogue was left alone
    CatalogueReport catalogue;  // Pending while the catalogue download runs
};

// What the start-up check tells the program besides the catalogue refresh.
class StartUpObserver : public CatalogueObserver {
public:
    // The document's values, before anything is decided on them.
    virtual void ConfigFetched(const RemoteConfig& /*config*/) {}
    // A newer version is announced: the refresh is left alone, and the update
    // notice is the observer's to show.
    virtual void UpdateAnnounced(const RemoteConfig& /*config*/) {}
};

// The check followed, when no newer version is announced, by the catalogue
// refresh with `refresh` (whose observer must be `observer`); blocking, on
// the calling thread. Once the observer is stopping, no further step starts,
// so no new request is made, and the refresh is abandoned.
StartUpReport RunStartUpChecks(const ProgramPlace& place, HeroDataRefresh& refresh, StartUpObserver& observer);
