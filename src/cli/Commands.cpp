/*
 * Holds the table that ties each command's name to its usage texts, its value-taking options and
 * its function, and the settings and output helpers the commands share. A run's settings start
 * from the stored ones and take the command line's hosts and password on top. Messages pass
 * through TerminalText before they are written, and JSON first goes through JsonLine, which
 * converts it to code page 936 and ends it with the LF that TerminalText lets through. Usage text
 * skips that escaping because it spans several lines.
 */
#include "cli/Commands.h"

#include "base/Log.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "platform/Console.h"

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. An option that takes a value must stand in its command's set: ParseCommandLine treats a
// name missing from the set it gets as a flag, and the value then becomes a positional. For check,
// "--dir D" without "dir" in the set would leave two positionals, and RunCheck would answer with
// its usage and status 2.
const std::vector<CliCommand>& AllCommands() {
    static const std::vector<CliCommand> commands = {
        {"extract",
         "FILE START END [--from N] [--ignore-case] [--utf8]",
         "print the text of FILE between the markers START and END (\"#引号\" stands for a double quote)",
         {"from"},
         RunExtract},
        {"catalogue",
         "dump|heroes FILE | make DESCRIPTION.json OUT [--password P]",
         "print a catalogue file as JSON (its fields, or its heroes by meaning), or make one from JSON; "
         "without --password a plain file has none and an enciphered one the settings' catalogue password",
         {"password"},
         RunCatalogue},
        {"resolve",
         "LINK",
         "print the direct download address and the file name of a share link as JSON",
         {},
         RunResolve},
        {"heroes",
         "--game DIR [--catalogue FILE] [--category 近战|…|女性] [--search TEXT]",
         "print the items of the hero grid as JSON: the full list, a category or a search, as the hero page "
         "builds them; the catalogue defaults to sj.edb beside the program",
         {"game", "catalogue", "category", "search"},
         RunHeroes},
        {"download",
         "URL DIR NAME [--connections N]",
         "download URL into DIR\\NAME over N parallel connections (5 by default), with a progress bar on "
         "standard error; the file gets its name only when complete, and the status is 0 only then",
         {"connections"},
         RunDownload},
        {"apply",
         "--game DIR [--catalogue FILE] HERO SKIN",
         "apply skin SKIN of HERO (a name or a record number) as the apply button does: resolve, download "
         "when absent (progress on standard error), list, mark; prints the status texts, and the status is 0 only "
         "when the skin is listed",
         {"game", "catalogue"},
         RunApply},
        {"clear",
         "--game DIR [--catalogue FILE]",
         "clear all skins as the clear-all button does: every applied mark to 0 and the game's archive list "
         "restored; the status is 0 when the list was written",
         {"game", "catalogue"},
         RunClear},
        {"applied",
         "--game DIR [--catalogue FILE]",
         "print the skins the game's archive list holds as JSON, as the list and its record say together: "
         "for each line the tool added its hero's record (0 for none), hero, skin, archive, line number and "
         "\"listed\":true; then each hero's choice the list no longer holds (a game update), line 0 and "
         "\"listed\":false",
         {"game", "catalogue"},
         RunApplied},
        {"restore",
         "--game DIR [--catalogue FILE] HERO",
         "undo one hero (a name or a record number) as the restore button does: its line removed from the "
         "game's archive list (the archive stays) and its mark to 0; the status is 0 when the list was written",
         {"game", "catalogue"},
         RunRestore},
        {"reapply",
         "--game DIR [--catalogue FILE]",
         "after a game update: list again every hero's choice the game's list no longer holds whose archive is "
         "present and whole, in the order chosen, and name each other hero with why; downloads nothing (apply "
         "does); the status is 0 only when every choice is listed",
         {"game", "catalogue"},
         RunReapply},
        {"check",
         "[--dir DIR]",
         "run the start-up's remote configuration check and catalogue refresh with DIR (default: beside the "
         "program) as the program's directory, wait for a catalogue download, and print the decisions as JSON",
         {"dir"},
         RunCheck},
        {"diagnose",
         "--game DIR [--catalogue FILE]",
         "print the diagnostics window's report as JSON: version and build, system, the game folder, the "
         "archive list's state with each archive the tool listed checked, the applied record, the catalogue's "
         "version and whether it opens, the hosts and the last 50 log lines",
         {"game", "catalogue"},
         RunDiagnose},
    };
    return commands;
}

// These are the names CliSettingsOf reads, so a new one has to be added in both places, and the
// array's size also in the header's declaration.
const char* const kGlobalValueOptions[3] = {"maker-host", "api-host", "password"};

namespace {

// The host of option `name`, else the setting's; a host with credentials is
// refused as the settings refuse it, and said so (never shown whole).
Text CliHost(const CommandLine& line, const char* name, const Text& setting) {
    const Text option = Text("--") + name;
    // The option wins over the setting, and whichever is chosen goes through the same acceptance
    // check. A refused option does not fall back to the setting: the result is empty. The message
    // below appears only when a non-empty option was given, so a refused setting passes without
    // one here.
    const Text host = AcceptedHostSetting(option.c_str(), line.Option(name, setting));
    if (host.empty() && !line.Option(name).empty())
        PrintError("skinhelper-cli: " + option + ": " + HostSettingProblem(line.Option(name)) + "\n");
    return host;
}

}  // namespace

Settings CliSettingsOf(const CommandLine& line) {
    Settings settings = LoadSettings();
    // Each host is replaced by whatever CliHost returns, even an empty text, unlike the password
    // below.
    settings.makerHost = CliHost(line, "maker-host", settings.makerHost);
    settings.apiHost = CliHost(line, "api-host", settings.apiHost);
    // An empty password opens no catalogue: the setting stays then.
    if (!line.Option("password").empty()) settings.cataloguePassword = line.Option("password");
    return settings;
}

Text TerminalText(const Text& text) {
    // Only one CR at the very start and one LF at the very end are kept; the same bytes anywhere
    // between are escaped. For "\r50 %\n", begin is 1 and end is 5, so "50 %" goes through
    // EscapeControlBytes. The size test below also keeps back() from being called on an empty
    // text.
    const std::size_t begin = !text.empty() && text.front() == '\r' ? 1 : 0;
    const std::size_t end = text.size() > begin && text.back() == '\n' ? text.size() - 1 : text.size();
    return text.substr(0, begin) + EscapeControlBytes(text.substr(begin, end - begin)) + text.substr(end);
}

Text JsonLine(const std::string& dumped) {
    std::string escaped;
    escaped.reserve(dumped.size());
    // In UTF-8 the byte 0x7F is always the character DEL itself.
    for (const char c : dumped) escaped += c == '\x7F' ? std::string("\\u007f") : std::string(1, c);
    // The LF is added after the dump, as its last byte, so TerminalText keeps it. A dump with line
    // breaks of its own would have them escaped there, which is why PrintJson dumps without
    // indentation.
    return platform::Utf8ToCp936(escaped) + "\n";
}

void PrintOut(const Text& text) {
    platform::WriteText(stdout, TerminalText(text));
}
// Messages and progress go to standard error, so standard output carries just a command's result
// and can be piped.
void PrintError(const Text& text) {
    platform::WriteText(stderr, TerminalText(text));
}
// TerminalText would escape every LF but the last and run the usage together. Nothing is escaped
// here, so text from servers, files or arguments must not come this way.
void PrintUsageText(std::FILE* stream, const Text& text) {
    platform::WriteText(stream, text);
}
