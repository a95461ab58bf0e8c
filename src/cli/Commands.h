// The CLI's commands: each one lives in a file of its own and is listed in
// the table of Commands.cpp.
#pragma once

#include <set>
#include <vector>

#include "cli/CommandLine.h"
#include "platform/Settings.h"

struct CliCommand {
    const char* name;
    const char* synopsis;  // arguments and options, shown in the usage
    const char* summary;
    std::set<Text> valueOptions;
    int (*run)(const CommandLine& line);  // exit code; positionals[0] is the command
};

const std::vector<CliCommand>& AllCommands();

// The settings of this run: x.ini beside the executable, with the options
// every command accepts laid over them (--maker-host, --api-host, --password).
const Settings& CliSettings();
// Loads them and applies the overrides of `line`; the HTTP timeouts follow.
void ApplyCliSettings(const CommandLine& line);
extern const char* const kGlobalValueOptions[3];

// Output in the terminal's encoding.
void PrintOut(const Text& text);
void PrintError(const Text& text);

int RunExtract(const CommandLine& line);
int RunCatalogue(const CommandLine& line);
int RunResolve(const CommandLine& line);
int RunHeroes(const CommandLine& line);
int RunDownload(const CommandLine& line);
int RunApply(const CommandLine& line);
int RunClear(const CommandLine& line);
int RunCheck(const CommandLine& line);
// Opens the process's hero catalogue (--catalogue FILE, or sj.edb beside the
// program); says why on standard error when it does not open.
bool OpenCliCatalogue(const CommandLine& line);
