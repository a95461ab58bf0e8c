#include "cli/Commands.h"

#include "platform/Console.h"

const std::vector<CliCommand>& AllCommands() {
    static const std::vector<CliCommand> commands = {
        {"extract", "FILE START END [--from N] [--ignore-case] [--utf8]",
         "print the text of FILE between the markers START and END (\"#引号\" stands for a double quote)",
         {"from"}, RunExtract},
        {"catalogue", "dump|heroes FILE | make DESCRIPTION.json OUT [--password P]",
         "print a catalogue file as JSON (its fields, or its heroes by meaning), or make one from JSON; "
         "without --password a plain file has none and an enciphered one the settings' catalogue password",
         {"password"}, RunCatalogue},
    };
    return commands;
}

void PrintOut(const Text& text) { platform::WriteText(stdout, text); }
void PrintError(const Text& text) { platform::WriteText(stderr, text); }
