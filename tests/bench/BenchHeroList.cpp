// The full hero list with real icons, as the hero page builds and paints it
// (catalogue walk, icons read from the game folder into the grid, every
// picture the grid shows decoded by GDI+ the way the renderer decodes it),
// side by side with a bare loop that reads and decodes the same icon files.
//
//   bench_herolist GAMEDIR CATALOGUE [ROUNDS]
// CATALOGUE is a hero catalogue of 129 heroes with the settings' password
// (skinhelper-demo makes both). Prints the median time of each side.
#include <windows.h>

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "app/Program.h"
#include "catalog/HeroDatabase.h"
#include "pack/HeadlessHost.h"
#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/MainWindowLayout.h"

namespace {

// The renderer's decoding: a memory stream, GDI+'s decoder, and a copy into a
// premultiplied bitmap of our own. Null for bytes that are not a picture.
std::unique_ptr<Gdiplus::Bitmap> Decode(const Bytes& encoded) {
    if (encoded.empty()) return nullptr;
    IStream* stream = SHCreateMemStream(encoded.data(), static_cast<UINT>(encoded.size()));
    if (!stream) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> copy;
    {
        std::unique_ptr<Gdiplus::Bitmap> loaded(Gdiplus::Bitmap::FromStream(stream));
        if (loaded && loaded->GetLastStatus() == Gdiplus::Ok && loaded->GetWidth() > 0 && loaded->GetHeight() > 0) {
            copy = std::make_unique<Gdiplus::Bitmap>(loaded->GetWidth(), loaded->GetHeight(), PixelFormat32bppPARGB);
            Gdiplus::Graphics g(copy.get());
            g.DrawImage(loaded.get(), 0, 0, loaded->GetWidth(), loaded->GetHeight());
        }
    }
    stream->Release();
    return copy;
}

Bytes ReadFile(const Text& path) {
    std::ifstream in(platform::NativePath(path), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The hero page: the full list built, then every picture of its items decoded
// (icons and applied badges). The number of pictures decoded.
int BuildAndDecodeList(ui::Window& w) {
    BuildFullHeroList(w);
    const Text list = ui::HeroListName();
    int decoded = 0;
    const int items = w.pack.ListItemCount(list);
    for (int item = 1; item <= items; ++item)
        for (int element : {2, 4}) {
            const pack::PictureRef picture = w.pack.ListGetItemImage(list, item, element);
            if (picture && Decode(picture->encoded)) ++decoded;
        }
    return decoded;
}

// The bare loop: the same icon files read and decoded, nothing else.
int ReadAndDecode(const std::vector<Text>& paths) {
    int decoded = 0;
    for (const Text& path : paths)
        if (Decode(ReadFile(path))) ++decoded;
    return decoded;
}

double Milliseconds(const std::function<int()>& run, int& count) {
    const auto start = std::chrono::steady_clock::now();
    count = run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Run(const std::vector<Text>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_herolist GAMEDIR CATALOGUE [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : 30;
    Program process{LoadSettings()};
    ui::Window& w = process.window();
    BuildMainWindowLayout(w);
    pack::HeadlessHost host(w.pack);
    process.gameDirectory.Set(args[0]);
    if (!w.heroes.Open(args[1], process.settings().cataloguePassword)) {
        std::fprintf(stderr, "bench_herolist: the catalogue did not open: %s\n",
                     DescribeCatalogueError(w.heroes.LastError()));
        return 1;
    }
    std::vector<Text> paths;
    for (const HeroListEntry& hero : w.heroes.BuildFullHeroList())
        paths.push_back(args[0] + ui::HeroIconPath(hero.iconKey));

    int listPictures = 0, barePictures = 0;
    Milliseconds([&w] { return BuildAndDecodeList(w); }, listPictures);  // warm the file cache and GDI+
    Milliseconds([&paths] { return ReadAndDecode(paths); }, barePictures);
    if (barePictures != HeroRecordCount) {
        std::fprintf(stderr, "bench_herolist: %d of %d icons decoded; the game folder lacks icons\n", barePictures,
                     HeroRecordCount);
        return 1;
    }
    std::vector<double> list, bare;
    for (int r = 0; r < rounds; ++r) {  // interleaved, so both sides see the same machine load
        list.push_back(Milliseconds([&w] { return BuildAndDecodeList(w); }, listPictures));
        bare.push_back(Milliseconds([&paths] { return ReadAndDecode(paths); }, barePictures));
    }
    const double listMs = Median(list), bareMs = Median(bare);
    std::printf("%-44s %10s %10s %9s\n", "Benchmark (median of rounds)", "Time", "Rounds", "Pictures");
    std::printf("%-44s %7.2f ms %10d %9d\n", "HeroList/FullListBuild_129_icons_GDI+", listMs, rounds, listPictures);
    std::printf("%-44s %7.2f ms %10d %9d\n", "HeroList/BareReadDecode_129_icons_GDI+", bareMs, rounds, barePictures);
    std::printf("HeroList/ratio list build / bare decoding: %.2f (goal <= 1.30)\n", listMs / bareMs);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const int code = Run(platform::ArgumentTexts(argc, argv));
    Gdiplus::GdiplusShutdown(token);
    return code;
}
