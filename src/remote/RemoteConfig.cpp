#include "remote/RemoteConfig.h"

#include <climits>
#include <mutex>
#include <thread>

#include "app/Globals.h"
#include "base/TextHelpers.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "ui/AdSlots.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"

namespace {

// Message box flags and answers of the update notice (Win32 values).
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbTaskModal = 0x2000;
constexpr int kIdYes = 6;

std::int32_t ToVersion(const Text& value) {
    const std::int64_t number = TextToInteger(value);
    if (number > INT32_MAX) return INT32_MAX;
    if (number < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(number);
}

Text Value(const Text& document, const char* key) {
    return ExtractBetween(document, Gbk(key), "||");
}

struct StartUpWorker {
    std::mutex mutex;
    std::thread thread;
    StartUpReport report;
};

// Never destroyed: shutdown joins the thread before the process exits.
StartUpWorker& Worker() {
    static auto* worker = new StartUpWorker;
    return *worker;
}

// Shutdown has begun: the rest of start-up is given up, and anyone waiting
// for the catalogue hears so.
StartUpReport Abandoned(StartUpReport report) {
    report.catalogue = {CatalogueOutcome::Failed, "the program ended during start-up"};
    AbandonHeroDataRefresh(report.catalogue.reason);
    return report;
}

}  // namespace

RemoteConfig ParseRemoteConfig(const Text& document) {
    RemoteConfig config;
    config.announcedVersion = ToVersion(Value(document, "版本号="));
    config.officialSite = Value(document, "官方网站=");
    config.adDataVersion = ToVersion(Value(document, "广告数据是否更新="));
    config.adDataLink = Value(document, "广告数据=");
    config.notice = Value(document, "更新提示=");
    return config;
}

Text RemoteConfigAddress(const Text& makerHost) {
    if (makerHost.empty()) return Text();
    return "http://" + makerHost + "/guanggaowei/gengxin.txt";
}

RemoteConfig FetchRemoteConfig(const Text& makerHost) {
    // BytesToText ends the document at its first zero byte.
    return ParseRemoteConfig(BytesToText(HttpGetBytes(RemoteConfigAddress(makerHost), kMaxDocumentBytes)));
}

bool AnnouncesNewerVersion(const RemoteConfig& config) {
    return config.announcedVersion > kProgramVersion;
}

StartUpReport RunStartUpChecks(const ProgramPlace& place,
                               const std::function<void(const RemoteConfig&)>& announceUpdate) {
    StartUpReport report;
    localVersion = kProgramVersion;
    if (ShuttingDown()) return Abandoned(report);
    report.config = FetchRemoteConfig(place.makerHost);
    officialSite.Set(report.config.officialSite);
    adDataVersion = report.config.adDataVersion;
    adDataLink.Set(report.config.adDataLink);
    if (AnnouncesNewerVersion(report.config)) {
        report.updateNotice = true;
        if (announceUpdate) announceUpdate(report.config);
        return report;
    }
    if (ShuttingDown()) return Abandoned(report);
    report.catalogue = RefreshHeroData(place);
    return report;
}

void StartStartUpWorker(const ProgramPlace& place, std::function<void(const RemoteConfig&)> announceUpdate) {
    JoinStartUpWorker();
    ResetHeroDataRefresh();
    StartUpWorker& worker = Worker();
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.report = StartUpReport();
    worker.thread = std::thread([place, announceUpdate = std::move(announceUpdate), &worker] {
        StartUpReport report = RunStartUpChecks(place, announceUpdate);
        std::lock_guard<std::mutex> done(worker.mutex);
        worker.report = std::move(report);
    });
}

StartUpReport JoinStartUpWorker() {
    StartUpWorker& worker = Worker();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        thread = std::move(worker.thread);
    }
    // Outside the lock: the worker takes it to leave its report.
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(worker.mutex);
    return worker.report;
}

void ShowUpdateNotice(const RemoteConfig& config) {
    const int answer = platform::ShowMessageBox(config.notice, Gbk("发现更新"), kMbYesNo | kMbTaskModal);
    if (answer == kIdYes) ui::OpenAddress(officialSite.Get());
    if (pack::Host* host = mainWindow.host()) host->Close();
}

void StartRemoteConfigCheck(const ProgramPlace& place) {
    StartStartUpWorker(place, [](const RemoteConfig& config) {
        // The notice belongs to the window thread: task-modal there, it
        // holds the window until it is answered.
        mainWindow.Post([config] { ShowUpdateNotice(config); });
    });
}

// Called by the window's created handler: the web view's page is set at once,
// everything that waits on the network runs on the worker.
void CheckRemoteConfig() {
    const ProgramPlace place = ProgramPlaceFromSettings();
    ui::SetMakerHost(place.makerHost);
    mainWindow.SetText(ui::WebViewName(), ui::StatisticsPageAddress(place.makerHost));
    // Joined by the shutdown routine (ReleaseGlobals).
    StartRemoteConfigCheck(place);
}
