/*
 * Fills a Settings object from an INI file and writes the game folder back to it. LoadSettings
 * passes the values a new Settings starts with as fallbacks for missing keys, while the helpers
 * cut comments off and check numbers. It also stores the file's path in the result, and
 * RememberGameFolder writes to that path.
 */
#include "platform/Settings.h"

#include "base/Log.h"
#include "base/Url.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace {

const Text kSection = "settings";

// Windows keeps an inline "; comment" as part of a value; a host or a
// password never holds one, so a value is cut where a comment starts.
Text WithoutComment(const Text& value) {
    // "a.com ; test" gives "a.com", while "a;b" stays whole because no space or tab comes before
    // the semicolon.
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value[i] == ';' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
            return TrimSpaces(value.substr(0, i));
    return value;
}

Text Read(const Text& path, const char* key, const Text& fallback) {
    return WithoutComment(platform::ReadIniText(path, kSection, key, fallback));
}

int ReadMs(const Text& path, const char* key, int fallback) {
    const Text value = Read(path, key, Text());
    if (value.empty()) return fallback;
    const std::int64_t ms = TextToInteger(value);
    // Accepts 1 to 600000 ms, which is ten minutes. A value outside gives the fallback and not the
    // nearest bound, so 600001 does not become 600000.
    return ms > 0 && ms <= 600000 ? static_cast<int>(ms) : fallback;
}

std::int64_t ReadBytes(const Text& path, const char* key, std::int64_t fallback) {
    const Text value = Read(path, key, Text());
    if (value.empty()) return fallback;
    const std::int64_t bytes = TextToInteger(value);
    // Unlike ReadMs this has no upper bound: any positive number is taken.
    return bytes > 0 ? bytes : fallback;
}

}  // namespace

Text SettingsFilePath() {
    return platform::ProgramDirectory() + "\\x.ini";
}

Text HostSettingProblem(const Text& host) {
    return HasUserInfo(host) ? Gbk("主机设置不能包含用户名或密码") : Text();
}

Text AcceptedHostSetting(const char* name, const Text& host) {
    const Text problem = HostSettingProblem(host);
    if (problem.empty()) return host;
    // Names the setting and the problem but not the host, whose user part may hold a password.
    Log("start", Text(name) + " refused, as if empty: " + problem);
    return Text();
}

Settings LoadSettings(const Text& path) {
    const Text file = path.empty() ? SettingsFilePath() : path;
    Settings settings;
    // A refused host ends up empty and does not return to the default, unlike a missing key, which
    // gets the default as its fallback.
    settings.makerHost = AcceptedHostSetting("makerHost", Read(file, "makerHost", settings.makerHost));
    settings.apiHost = AcceptedHostSetting("apiHost", Read(file, "apiHost", settings.apiHost));
    // An empty password cannot open any catalogue: keep the default then.
    const Text password = Read(file, "cataloguePassword", settings.cataloguePassword);
    if (!password.empty()) settings.cataloguePassword = password;
    settings.connectTimeoutMs = ReadMs(file, "connectTimeoutMs", settings.connectTimeoutMs);
    settings.requestTimeoutMs = ReadMs(file, "requestTimeoutMs", settings.requestTimeoutMs);
    settings.requestDeadlineMs = ReadMs(file, "requestDeadlineMs", settings.requestDeadlineMs);
    settings.retryPauseMs = ReadMs(file, "retryPauseMs", settings.retryPauseMs);
    settings.stallGiveUpMs = ReadMs(file, "stallGiveUpMs", settings.stallGiveUpMs);
    settings.maxArchiveBytes = ReadBytes(file, "maxArchiveBytes", settings.maxArchiveBytes);
    settings.gameFolder = Read(file, "gameFolder", settings.gameFolder);
    // Kept even when the default path was chosen, so that a later write goes to the file that was
    // read.
    settings.file = file;
    return settings;
}

bool RememberGameFolder(const Settings& settings, const Text& folder) {
    // Settings that carry no file path have nowhere to write, and that counts as success.
    return settings.file.empty() || platform::WriteIniText(settings.file, "settings", "gameFolder", folder);
}
