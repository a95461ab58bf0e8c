/*
 * Splits the arguments into positionals, valued options and flags, guided by the caller's set of
 * names that take a value. Arguments are read left to right and parsing stops at the first error,
 * so the other fields may be incomplete when error is set. An option given twice keeps its last
 * value.
 */
#include "cli/CommandLine.h"

Text CommandLine::Option(const Text& name, const Text& fallback) const {
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

CommandLine ParseCommandLine(const std::vector<Text>& args, const std::set<Text>& valueOptions,
                             const std::vector<bool>* exact) {
    CommandLine line;
    const auto whole = [exact](std::size_t i) { return !exact || i >= exact->size() || (*exact)[i]; };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Text& arg = args[i];
        if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "--" && !optionsEnded) {
                optionsEnded = true;
                continue;
            }
            line.positionals.push_back(arg);
            continue;
        }
        const auto eq = arg.find('=');
        const Text name = arg.substr(2, eq == Text::npos ? Text::npos : eq - 2);
        if (valueOptions.count(name) == 0) {
            if (eq != Text::npos) line.error = "option --" + name + " takes no value";
            line.flags.insert(name);
        } else if (eq != Text::npos) {
            line.options[name] = arg.substr(eq + 1);
            if (!whole(i)) line.inexactOptions.insert(name);
        } else if (i + 1 < args.size()) {
            // The next argument is the value even when it starts with "--". Moving i onto it also
            // makes whole(i) ask about the value, not the name.
            line.options[name] = args[++i];
            if (!whole(i)) line.inexactOptions.insert(name);
        } else {
            line.error = "option --" + name + " needs a value";
        }
        if (!line.error.empty()) break;
    }
    return line;
}
