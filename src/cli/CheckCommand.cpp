// skinhelper-cli check [--dir DIR]: the program's start-up from a terminal.
// The remote configuration check and the catalogue refresh run as the window
// runs them (RunStartUpChecks), with a refresh and a downloader of the
// command's own and DIR as the program's directory (sj.edb, x.ini); the
// advertisement block is loaded in full, a catalogue download is waited for,
// and what was decided is printed as one JSON object. The downloader's
// threads are joined before the command returns.
#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "net/BackgroundDownload.h"
#include "net/Services.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "remote/RemoteConfig.h"

namespace {

nlohmann::ordered_json Utf8(const Text& text) {
    return platform::Cp936ToUtf8(text);
}

// The stored catalogue version as x.ini holds it after the run; null when absent.
nlohmann::ordered_json StoredVersion(const Text& folder) {
    const Text stored = platform::ReadIniText(folder + "\\x.ini", "gg", "g");
    if (stored.empty()) return nullptr;
    return TextToInteger(stored);
}

// Of the start-up's reports only a held catalogue's box shows in a terminal.
class CliStartUpObserver : public StartUpObserver {
public:
    explicit CliStartUpObserver(const Services& services) : services_(services) {}
    void CatalogueHeld() override {
        if (services_.messageBox) services_.messageBox(CatalogueHeldText(), Gbk("提示"), platform::kMbIconInformation);
    }

private:
    const Services& services_;
};

}  // namespace

int RunCheck(const CommandLine& line, const Settings& settings) {
    if (line.positionals.size() != 1) {
        PrintError("usage: skinhelper-cli check [--dir DIR]\n");
        return 2;
    }
    const ProgramPlace place = {line.Option("dir", platform::ProgramDirectory()), settings.makerHost, settings.apiHost,
                                settings.cataloguePassword};
    // The program's message boxes become lines on standard error, answered OK
    // (the update notice is reported, never answered).
    platform::DialogStandIn dialogs;
    dialogs.messageBox = [](const Text& text, const Text& title, unsigned) {
        PrintError(title + ": " + text + "\n");
        return platform::kIdOk;
    };
    platform::SetDialogStandIn(&dialogs);

    BackgroundDownload downloads;
    downloads.Create(settings);
    Services services;
    services.settings = settings;
    services.startDownload = [&downloads](const DownloadRequest& request) { return downloads.Add(request); };
    services.cancelDownload = [&downloads](int timeoutMs) { return downloads.Cancel(timeoutMs); };
    services.messageBox = &platform::ShowMessageBox;
    CliStartUpObserver observer(services);
    HeroDatabase database;
    HeroDataRefresh refresh(database, services, observer);

    StartUpReport report = RunStartUpChecks(place, refresh, observer);
    while (!report.updateNotice && report.catalogue.outcome == CatalogueOutcome::Pending)
        report.catalogue = refresh.Wait(60000);
    // The downloader's threads are joined before main returns.
    downloads.Stop();
    platform::SetDialogStandIn(nullptr);

    nlohmann::ordered_json out;
    out["announcedVersion"] = report.config.announcedVersion;
    out["updateNotice"] = report.updateNotice;
    out["notice"] = report.updateNotice ? Utf8(report.config.notice) : nullptr;
    if (report.updateNotice) {
        out["catalogue"] = "kept";
        out["reason"] = "a newer program version is announced: the program ends before the catalogue step";
    } else {
        out["catalogue"] = CatalogueOutcomeName(report.catalogue.outcome);
        out["reason"] = report.catalogue.reason.empty() ? nullptr : Utf8(report.catalogue.reason);
    }
    out["storedVersion"] = StoredVersion(place.folder);
    PrintJson(out);
    return 0;
}
