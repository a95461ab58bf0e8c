// The program's settings: section [settings] of x.ini in the program's own
// directory (never the current directory). A missing or empty host means that
// no request is ever made to it; so does a refused one (HostSettingProblem).
#pragma once

#include <cstdint>

#include "base/Text.h"

struct Settings {
    Text makerHost;  // [https://]host[:port] of the maker's web server
    Text apiHost;    // [https://]host[:port] of the cloud service's API host
    Text cataloguePassword = "205179";
    int connectTimeoutMs = 10000;   // HTTP: connecting
    int requestTimeoutMs = 30000;   // HTTP: a server that sends nothing for this long
    int requestDeadlineMs = 60000;  // HTTP: a whole request, however slowly it trickles
    int retryPauseMs = 5000;        // downloader: pause before a retry
    int stallGiveUpMs = 120000;     // downloader: a task that receives nothing for this long fails
    std::int64_t maxArchiveBytes = std::int64_t{2} << 30;  // downloader: largest skin archive
    // The game folder the player last chose, for when the registry names none.
    Text gameFolder;
    // The file they were read from; empty for settings made in code, which
    // remember nothing.
    Text file;
};

// Remembers `folder` as the game folder in the file `settings` came from
// (nothing without one); false when it could not be written.
bool RememberGameFolder(const Settings& settings, const Text& folder);

// The largest catalogue the refresh downloads.
constexpr std::int64_t kMaxCatalogueBytes = std::int64_t{64} << 20;

// "x.ini" in the program's directory.
Text SettingsFilePath();

// Reads `path` (default: SettingsFilePath()); missing keys keep their defaults.
Settings LoadSettings(const Text& path = Text());

// Why `host` cannot be a host setting; empty when it can. A host with user
// information ("user:password@host") would go out as Basic authentication to
// whatever answers and be shown wherever the host is.
Text HostSettingProblem(const Text& host);
// `host`, or empty when it cannot be used: then the reason is logged under
// `name` (the setting or the option), never the value.
Text AcceptedHostSetting(const char* name, const Text& host);
