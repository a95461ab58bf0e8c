// skinhelper-cli: the program's core from a terminal, for scripts and tests.
#include <iterator>

#include "base/Log.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "skins/GameDirectory.h"

namespace {

void PrintUsage(std::FILE* stream) {
    std::string usage =
        "usage: skinhelper-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
        "Options may stand before or after the arguments; \"--\" ends them.\n"
        "Every command takes the settings from x.ini beside the program; for one run\n"
        "--maker-host HOST, --api-host HOST and --password P override them; a HOST is\n"
        "host[:port] for http, or https://host[:port]. --verbose writes the program's log\n"
        "lines to standard error as they happen.\n\n"
        "commands:\n  help\n      print this text\n";
    for (const CliCommand& command : AllCommands())
        usage += std::string("  ") + command.name + " " + command.synopsis + "\n      " + command.summary + "\n";
    PrintUsageText(stream, Gbk(usage.c_str()));  // the table's texts are UTF-8 literals
}

int Run(const std::vector<Text>& args, const std::vector<bool>& exact) {
    std::set<Text> valueOptions(std::begin(kGlobalValueOptions), std::end(kGlobalValueOptions));
    for (const CliCommand& command : AllCommands())
        valueOptions.insert(command.valueOptions.begin(), command.valueOptions.end());
    const CommandLine line = ParseCommandLine(args, valueOptions, &exact);
    if (!line.error.empty()) {
        PrintError("skinhelper-cli: " + line.error + "\n");
        return 2;
    }
    if (line.positionals.empty() || line.positionals[0] == "help" || line.Has("help")) {
        PrintUsage(stdout);
        return 0;
    }
    // A game folder that lost characters names another folder (its '?'
    // stands for what code page 936 cannot hold): refused before anything
    // is asked of a server or written.
    if (line.inexactOptions.count("game")) {
        PrintError(GameFolderUnsupportedText() + "\n");
        return 1;
    }
    // The log's lines, as the program writes them to its file (the settings'
    // refusals among them).
    if (line.Has("verbose")) SetLogSink([](const Text& logLine) { PrintError(logLine + "\n"); });
    SetLogThreadName("main");
    const Settings settings = CliSettingsOf(line);
    for (const CliCommand& command : AllCommands())
        if (line.positionals[0] == command.name) {
            const int status = command.run(line, settings);
            SetLogSink({});
            return status;
        }
    PrintError("skinhelper-cli: unknown command \"" + line.positionals[0] + "\"\n");
    PrintUsageText(stderr, "\n");
    PrintUsage(stderr);
    return 2;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<bool> exact;
    const std::vector<Text> args = platform::ArgumentTexts(argc, argv, &exact);
    return Run(args, exact);
}
#else
int main(int argc, char** argv) {
    std::vector<bool> exact;
    const std::vector<Text> args = platform::ArgumentTexts(argc, argv, &exact);
    return Run(args, exact);
}
#endif
