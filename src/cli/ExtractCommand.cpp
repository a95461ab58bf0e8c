#include <fstream>
#include <iterator>

#include "base/TextHelpers.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

// Cuts a value out of a file exactly as the program cuts values out of the
// documents it downloads; handy to check a document by hand.
int RunExtract(const CommandLine& line, const Settings& /*settings*/) {
    if (line.positionals.size() != 4) {
        PrintError("usage: skinhelper-cli extract FILE START END [--from N] [--ignore-case] [--utf8]\n");
        return 2;
    }
    std::ifstream in(platform::NativePath(line.positionals[1]), std::ios::binary);
    if (!in) {
        PrintError(Gbk("无法打开文件: ") + line.positionals[1] + "\n");
        return 1;
    }
    const Bytes content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Text text = line.Has("utf8") ? Utf8ToGbk(content) : BytesToText(content);
    const int from = static_cast<int>(TextToInteger(line.Option("from", "1")));
    const Text value = ExtractBetween(text, line.positionals[2], line.positionals[3], from, line.Has("ignore-case"));
    if (value.empty()) return 1;
    PrintOut(value + "\n");
    return 0;
}
