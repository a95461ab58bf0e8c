// The full hero-list walk (129 steps: fields 1 and 2 as text, the record
// number, field 24 as a number, GoTo the next) over the same records stored
// enciphered and plain, side by side.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

// Both variants get the same fields and records, so a difference between the two timings comes
// from the password. The file name differs too, which keeps one variant from overwriting the
// other.
Text MakeCatalogue(const Text& password) {
    CatalogueDescription d;
    for (int f = 1; f <= 58; ++f) {
        // Fields 3 and 24 to 34 are integers, 12 in all, and the other 46 are text. Field f lands
        // at index f - 1.
        const bool number = f == 3 || (f >= 24 && f <= 34);
        d.fields.push_back(
            {"f" + std::to_string(f), number ? FieldKind::Integer : FieldKind::Text, -1, number ? 0 : 64});
    }
    // Values must follow the order of d.fields. Record 7 holds the prefix and "7" in its text
    // fields and 1 in its integer fields; record 8 holds 0 there.
    for (int r = 1; r <= HeroRecordCount; ++r) {
        std::vector<FieldValue> record;
        for (const CatalogueField& field : d.fields)
            record.push_back(field.kind == FieldKind::Text ? FieldValue::OfText(Gbk("英雄") + std::to_string(r))
                                                           : FieldValue::OfInteger(r % 2));
        d.records.push_back(record);
    }
    const Text path =
        platform::PathText(std::filesystem::temp_directory_path() /
                           ("bench-catalogue-" + std::string(password.empty() ? "plain" : "enciphered") + ".edb"));
    WriteCatalogueFile(path, BuildCatalogue(d, password));
    return path;
}

void HeroListWalk(benchmark::State& state, const Text& password) {
    const Text path = MakeCatalogue(password);
    HeroDatabase database;
    if (!database.Open(path, password)) {
        state.SkipWithError("the catalogue did not open");
        return;
    }
    // Only the walk is timed; writing and opening the catalogue happen before the loop.
    for (auto _ : state) benchmark::DoNotOptimize(database.BuildFullHeroList());
    // Counts heroes rather than walks, so the reported rate is heroes per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * HeroRecordCount);
    // Closed before the removal, because Windows may refuse to delete a file that is still open.
    database.Close();
    std::filesystem::remove(platform::NativePath(path));
}

void BM_HeroListWalk_Plain(benchmark::State& state) {
    HeroListWalk(state, "");
}
void BM_HeroListWalk_Enciphered(benchmark::State& state) {
    HeroListWalk(state, "205179");
}
BENCHMARK(BM_HeroListWalk_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeroListWalk_Enciphered)->Unit(benchmark::kMicrosecond);

}  // namespace
