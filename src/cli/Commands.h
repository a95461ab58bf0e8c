// The CLI's commands: each one lives in a file of its own and is listed in
// the table of Commands.cpp.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "platform/Settings.h"

class HeroDatabase;

struct CliCommand {
    const char* name;
    const char* synopsis;  // arguments and options, shown in the usage
    const char* summary;
    std::set<Text> valueOptions;
    // The exit code; positionals[0] is the command.
    int (*run)(const CommandLine& line, const Settings& settings);
};

const std::vector<CliCommand>& AllCommands();

// The settings of this run: x.ini beside the executable, with the options
// every command accepts laid over them (--maker-host, --api-host, --password).
Settings CliSettingsOf(const CommandLine& line);
extern const char* const kGlobalValueOptions[3];

// Output in the terminal's encoding, one message a call, as TerminalText
// shows it: names, addresses and reasons come from servers and files, and a
// control byte among them could move the cursor, retitle the terminal or
// fake a line.
void PrintOut(const Text& text);
void PrintError(const Text& text);
// Our own texts of several lines (the usage), as they are.
void PrintUsageText(std::FILE* stream, const Text& text);
// `text` with every control byte escaped (EscapeControlBytes) but a leading
// CR (the progress line) and a trailing LF.
Text TerminalText(const Text& text);
// A dumped JSON document (UTF-8) as a code-page-936 line with its LF. JSON
// escapes the control characters below 0x20 but leaves DEL as it is: here
// it becomes \u007f too.
Text JsonLine(const std::string& dumped);

// A JSON document on standard output, on one line. Texts that are not valid
// UTF-8 come out as U+FFFD instead of ending the program.
template <typename Json>
void PrintJson(const Json& document) {
    PrintOut(JsonLine(document.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

int RunExtract(const CommandLine& line, const Settings& settings);
int RunCatalogue(const CommandLine& line, const Settings& settings);
int RunResolve(const CommandLine& line, const Settings& settings);
int RunHeroes(const CommandLine& line, const Settings& settings);
int RunDownload(const CommandLine& line, const Settings& settings);
int RunApply(const CommandLine& line, const Settings& settings);
int RunClear(const CommandLine& line, const Settings& settings);
int RunCheck(const CommandLine& line, const Settings& settings);
int RunApplied(const CommandLine& line, const Settings& settings);
int RunRestore(const CommandLine& line, const Settings& settings);
int RunReapply(const CommandLine& line, const Settings& settings);
int RunDiagnose(const CommandLine& line, const Settings& settings);
// Opens the hero catalogue into `database` (--catalogue FILE, or sj.edb beside the
// program); says why on standard error when it does not open. With --game
// DIR the applied marks are set from that game's list, as the window sets
// them when it opens the catalogue.
bool OpenCliCatalogue(const CommandLine& line, const Settings& settings, HeroDatabase& database);
// The record of a hero given by record number or by its exact name, as the
// commands take a hero; 0 when none.
int FindCliHero(HeroDatabase& database, const Text& hero);
