// The remote configuration document on the maker's web server and the start-up
// check built on it: the newest program version, the official site, the
// catalogue's version and share link, and the update notice.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "net/Text.h"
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

// The version of this program.
constexpr std::int32_t kProgramVersion = 1;

// Each key is searched with its "=" from the start of the document, case as
// written; its value runs to the next "||", taken exactly.
RemoteConfig ParseRemoteConfig(const Text& document);
// "http://" host "/guanggaowei/gengxin.txt"; empty for an empty host.
Text RemoteConfigAddress(const Text& makerHost);
// The document from the maker's host; an empty host makes no request and
// gives the values of an unreachable server.
RemoteConfig FetchRemoteConfig(const Text& makerHost);
bool AnnouncesNewerVersion(const RemoteConfig& config);

struct StartUpReport {
    RemoteConfig config;
    bool updateNotice = false;  // a newer version: the catalogue was left alone
    CatalogueReport catalogue;  // Pending while the catalogue download runs
};

// The check followed, when no newer version is announced, by the catalogue
// refresh; blocking, on the calling thread. `announceUpdate` is called
// instead of the refresh when a newer version is announced.
StartUpReport RunStartUpChecks(const ProgramPlace& place,
                               const std::function<void(const RemoteConfig&)>& announceUpdate);

// The start-up of the window: the requests run on a worker thread so that the
// window paints and answers meanwhile; the update notice is shown on the
// window thread and then ends the program. The thread is returned for tests.
std::thread StartRemoteConfigCheck(const ProgramPlace& place);
// The box "发现更新" on the window thread: Yes opens the official site; either
// answer ends the program through the window's normal close.
void ShowUpdateNotice(const RemoteConfig& config);
