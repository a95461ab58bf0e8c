// The CLI's argument parser: options may stand before or after the
// positional arguments; "--" ends the options.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "base/Text.h"

struct CommandLine {
    std::vector<Text> positionals;
    std::map<Text, Text> options;  // "--name value" or "--name=value"
    std::set<Text> flags;          // "--name"
    std::set<Text> inexactOptions;  // options whose value lost characters in the conversion
    Text error;                    // empty when the arguments parsed

    bool Has(const Text& flag) const { return flags.count(flag) != 0; }
    Text Option(const Text& name, const Text& fallback = Text()) const;
};

// `valueOptions` names the options that take a value (without "--");
// every other "--name" is a flag. `exact`, when given, says for each
// argument whether it came through the conversion whole.
CommandLine ParseCommandLine(const std::vector<Text>& args, const std::set<Text>& valueOptions,
                             const std::vector<bool>* exact = nullptr);
