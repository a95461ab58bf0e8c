/*
 * Fetches the maker's configuration text, cuts its values out by key and decides how start-up goes
 * on. RunStartUpChecks passes the values to the observer, then either stops at an update notice or
 * gives the catalogue's version and link to HeroDataRefresh::Run. Shutdown is tested before each
 * of the two blocking steps, and Abandoned then publishes a failure that releases anyone in Wait.
 */
#include "remote/RemoteConfig.h"

#include <climits>

#include "base/Log.h"
#include "base/TextHelpers.h"
#include "base/Url.h"
#include "net/Http.h"
#include "platform/CodePage.h"

namespace {

// Out-of-range numbers stop at the limits; a plain cast would turn 4294967297 into 1.
std::int32_t ToVersion(const Text& value) {
    const std::int64_t number = TextToInteger(value);
    if (number > INT32_MAX) return INT32_MAX;
    if (number < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(number);
}

Text Value(const Text& document, const char* key) {
    return ExtractBetween(document, Gbk(key), "||");
}

// Shutdown has begun: the rest of start-up is given up, and anyone waiting
// for the catalogue hears so.
StartUpReport Abandoned(StartUpReport report, HeroDataRefresh& refresh) {
    report.catalogue = {CatalogueOutcome::Failed, "the program ended during start-up"};
    refresh.Abandon(report.catalogue.reason);
    return report;
}

}  // namespace

RemoteConfig ParseRemoteConfig(const Text& document) {
    RemoteConfig config;
    config.announcedVersion = ToVersion(Value(document, "版本号="));
    config.officialSite = Value(document, "官方网站=");
    config.adDataVersion = ToVersion(Value(document, "广告数据是否更新="));
    // The "=" is part of the key, so this search cannot stop at "广告数据是否更新=", which begins with the
    // same characters.
    config.adDataLink = Value(document, "广告数据=");
    config.notice = Value(document, "更新提示=");
    return config;
}

Text RemoteConfigAddress(const Text& makerHost) {
    if (makerHost.empty()) return Text();
    return ServiceAddress(makerHost, "/guanggaowei/gengxin.txt");
}

RemoteConfig FetchRemoteConfig(const Text& makerHost, const HttpTimeouts& timeouts) {
    // BytesToText ends the document at its first zero byte.
    return ParseRemoteConfig(BytesToText(HttpGetBytes(RemoteConfigAddress(makerHost), timeouts, kMaxDocumentBytes)));
}

bool AnnouncesNewerVersion(const RemoteConfig& config) {
    // An equal version brings no notice, and a missing one reads as 0.
    return config.announcedVersion > kProgramVersion;
}

StartUpReport RunStartUpChecks(const ProgramPlace& place, HeroDataRefresh& refresh, StartUpObserver& observer) {
    StartUpReport report;
    if (observer.Stopping()) return Abandoned(report, refresh);
    report.config = FetchRemoteConfig(place.makerHost, HttpTimeoutsFrom(refresh.services().settings));
    Log("start",
        "configuration from " + (place.makerHost.empty() ? Text("no maker host") : RedactedAddress(place.makerHost)) +
            ": version " + std::to_string(report.config.announcedVersion) + " announced (ours " +
            std::to_string(kProgramVersion) + "), catalogue version " + std::to_string(report.config.adDataVersion));
    observer.ConfigFetched(report.config);
    if (AnnouncesNewerVersion(report.config)) {
        Log("start", "a newer program is announced: the update notice is shown");
        report.updateNotice = true;
        observer.UpdateAnnounced(report.config);
        // The catalogue's outcome stays at its default Pending although no download runs;
        // updateNotice tells the two cases apart.
        return report;
    }
    // Asked again because the fetch blocks and shutdown may have begun meanwhile.
    if (observer.Stopping()) return Abandoned(report, refresh);
    report.catalogue = refresh.Run(place, report.config.adDataVersion, report.config.adDataLink);
    return report;
}
