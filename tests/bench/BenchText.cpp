// The text helpers on inputs of the size the program cuts: a share page of a
// few kilobytes with Chinese around the markers, and its UTF-8 original.
#include <benchmark/benchmark.h>

#include "base/TextHelpers.h"
#include "platform/CodePage.h"

namespace {

Text SharePage() {
    Text page;
    for (int i = 0; i < 200; ++i) page += Gbk("<div class=\"分享\">蔓果英雄</div>\n");
    return page + "\"download_url\":\"http://example.test/a.zip\",";
}

void BM_ExtractBetween(benchmark::State& state) {
    const Text page = SharePage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractBetween(page, Gbk("#引号download_url#引号:#引号"), Gbk("#引号,"), 1, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ExtractBetween);

void BM_Utf8ToGbk(benchmark::State& state) {
    const std::string utf8 = platform::Cp936ToUtf8(SharePage());
    const Bytes bytes(utf8.begin(), utf8.end());
    for (auto _ : state) benchmark::DoNotOptimize(Utf8ToGbk(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Utf8ToGbk);

}  // namespace
