// The remote configuration document on the maker's web server and the start-up
// check built on it: the newest program version, the official site, the
// catalogue's version and share link, and the update notice.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Text.h"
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
// instead of the refresh when a newer version is announced. Once shutdown has
// begun (ShuttingDown) no further step starts, so no new request is made.
StartUpReport RunStartUpChecks(const ProgramPlace& place,
                               const std::function<void(const RemoteConfig&)>& announceUpdate);

// The process's start-up worker: RunStartUpChecks on a thread of its own,
// owned here so that shutdown can wait for it. A worker still running is
// joined first.
void StartStartUpWorker(const ProgramPlace& place, std::function<void(const RemoteConfig&)> announceUpdate);
// Waits for the start-up worker and gives its report (the default one when
// none ran). Shutdown calls it after ShuttingDown has become true: the worker
// then starts nothing new and its request in flight ends within the HTTP
// timeouts, so the wait is bounded. Never called on the worker itself.
StartUpReport JoinStartUpWorker();

// The start-up of the window: the requests run on the start-up worker so that
// the window paints and answers meanwhile; the update notice is shown on the
// window thread and then ends the program.
void StartRemoteConfigCheck(const ProgramPlace& place);
// The box "发现更新" on the window thread: Yes opens the official site; either
// answer ends the program through the window's normal close.
void ShowUpdateNotice(const RemoteConfig& config);
