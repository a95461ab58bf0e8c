// Reading the archive list's record at its largest (1 MiB, the most any
// reader reads) and a list of 64 KiB beside it, as every apply, clear-all,
// `applied` and the window's badges read them. Goal: a 1 MiB record in
// under 20 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "skins/ArchiveRecord.h"

namespace {

// Skin lines and archive notes in turn, with Chinese heroes and shares that
// end in lead bytes, up to `limit` bytes; `listed` of the skin lines' names.
Text LargeRecord(std::size_t limit, std::vector<Text>& listed) {
    ArchiveRecord record;
    std::size_t size = FormatArchiveRecord(record).size();
    const std::size_t versionLine = size;
    for (int n = 0;; ++n) {
        const Text name = "Skin" + std::to_string(n) + ".zip";
        const Text share = "http://share.example/s/" + std::to_string(n) + Gbk("?名=") + "\xB6";
        ArchiveRecord one;
        if (n % 2 == 0) {
            one.listed = {{Gbk("英雄") + std::to_string(n), 1 + n % 9, name, share, 1000 + n}};
        } else {
            one.archives = {{name, 1000 + n, share}};
        }
        const std::size_t line = FormatArchiveRecord(one).size() - versionLine;
        if (size + line > limit) break;
        size += line;
        record.listed.insert(record.listed.end(), one.listed.begin(), one.listed.end());
        record.archives.insert(record.archives.end(), one.archives.begin(), one.archives.end());
        if (!one.listed.empty()) listed.push_back(name);
    }
    return FormatArchiveRecord(record);
}

void BM_ParseRecord1MiB(benchmark::State& state) {
    std::vector<Text> listed;
    const Text text = LargeRecord(kRecordLimit, listed);
    ArchiveRecord record;
    for (auto _ : state) benchmark::DoNotOptimize(ParseArchiveRecord(text, record));
    state.counters["lines"] = static_cast<double>(record.listed.size() + record.archives.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRecord1MiB)->Unit(benchmark::kMillisecond);

// The files in a game folder: the 1 MiB record and a list of 64 KiB whose
// lines the record names (none of their archives is on disk).
void BM_ReadListState1MiBRecord(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skinhelper-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder / "Game");
    const Text game = platform::PathText(folder);
    std::vector<Text> listed;
    const Text record = LargeRecord(kRecordLimit, listed);
    Text list = DefaultArchiveList();
    for (const Text& name : listed) {
        if (list.size() + 2 + name.size() > kTextListLimit) break;
        list += "\r\n" + name;
    }
    std::ofstream(folder / "Game" / "ClientZips.txt", std::ios::binary) << list;
    std::ofstream(folder / "Game" / "ClientZips.txt.skinhelper", std::ios::binary) << record;
    ArchiveListState listState;
    for (auto _ : state) benchmark::DoNotOptimize(ReadArchiveListState(game, listState));
    state.counters["skins"] = static_cast<double>(listState.skins.size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadListState1MiBRecord)->Unit(benchmark::kMillisecond);

}  // namespace
