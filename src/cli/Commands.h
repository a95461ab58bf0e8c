// The CLI's commands: each one lives in a file of its own and is listed in
// the table of Commands.cpp.
#pragma once

#include <set>
#include <vector>

#include "cli/CommandLine.h"

struct CliCommand {
    const char* name;
    const char* synopsis;  // arguments and options, shown in the usage
    const char* summary;
    std::set<Text> valueOptions;
    int (*run)(const CommandLine& line);  // exit code; positionals[0] is the command
};

const std::vector<CliCommand>& AllCommands();

// Output in the terminal's encoding.
void PrintOut(const Text& text);
void PrintError(const Text& text);

int RunExtract(const CommandLine& line);
int RunCatalogue(const CommandLine& line);
