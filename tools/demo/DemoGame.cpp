// skinhelper-demo: writes a demo game folder and its hero catalogue.
//
//   skinhelper-demo GAMEDIR CATALOGUE --share-host HOST[:PORT]
//                   [--heroes N] [--password P] [--applied R,R,...] [--font FILE]
//                   [--server DIR [--catalogue-version N] [--program-version N]
//                                 [--archive-site https://HOST:PORT]]
//
// GAMEDIR gets "TCLS\Client.exe", "Game\ClientZips.txt" (the default list),
// and for every hero its square icon (PNG, 120 x 120), its skin previews (JPEG,
// 776 x 479) and thumbnails (PNG, 70 x 120). CATALOGUE is the matching hero
// catalogue, enciphered with P (default 205179), whose skin links are share
// links on HOST ("http://HOST/s/<key>_<k>"). The heroes of --applied (record
// numbers) carry applied skin 1. The pictures are drawn by ImageMagick's
// convert, many to a call. With --server, DIR gets what the loopback server on
// HOST serves in the demo world (see DemoServer.h), routes.json among it;
// --archive-site names where the outlink endpoint sends for the skin archive
// (the server's TLS port), "http://HOST" by default.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "DemoHeroes.h"
#include "DemoServer.h"
#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

// Handed to posix_spawnp so that convert runs with this program's own environment. POSIX leaves
// the declaration to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using demo::DemoHero;

constexpr int kTextWidth = 96;  // bytes of a text field

// The command line as parsed, with the defaults for what it leaves out. An empty server folder
// means that no server files are written, and applied holds record numbers, which count from 1.
struct Options {
    fs::path game, catalogue;
    std::string shareHost, password = "205179", font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    int heroes = HeroRecordCount;
    std::set<int> applied;
    fs::path server;
    std::string archiveSite;
    int catalogueVersion = 1, programVersion = 1;
};

// Paths of a hero's pictures, backslash-led and relative to the game folder.
std::string IconPath(const DemoHero& h) {
    return "\\Air\\assets\\images\\champions\\" + h.iconKey + "_Square_0.png";
}
// The drawn file and the catalogue's field both take their path from here, so the two cannot drift
// apart. Skins count from 1.
std::string PreviewPath(const DemoHero& h, int k) {
    return "\\Air\\assets\\images\\champions\\" + h.iconKey + "_Splash_" + std::to_string(k) + ".jpg";
}
std::string ThumbnailPath(const DemoHero& h, int k) {
    return "\\Air\\assets\\images\\champions\\" + h.iconKey + "_Card_" + std::to_string(k) + ".png";
}

// Turns a game path into one on this system: "\Air\a.png" becomes root/Air/a.png. The leading
// backslash has to go first, since joining a path that starts with a slash would replace the root.
// The path must not be empty.
fs::path Under(const fs::path& root, const std::string& relative) {
    std::string slashed = relative.substr(1);
    for (char& c : slashed)
        if (c == '\\') c = '/';
    return root / slashed;
}

std::string Hex(unsigned rgb) {
    // Seven characters and the terminator fill the buffer exactly; the mask below keeps the number
    // to six digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
    return text;
}

unsigned Darker(unsigned rgb) {
    // Divides each channel by four in one shift. The mask drops the bits that slide into the
    // channel below: 0x010000 shifted gives 0x004000, which would otherwise show up as green.
    return (rgb >> 2) & 0x3F3F3F;
}

// Skin k of a hero: its colour, lighter by k steps per channel.
unsigned Tint(unsigned rgb, int k) {
    unsigned out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // The cap stops a bright channel from carrying into its neighbour: 0xF0 with k = 1 gives
        // 0x104, which is held at 0xFF.
        const unsigned channel = std::min(0xFFu, ((rgb >> shift) & 0xFF) + 0x14u * static_cast<unsigned>(k));
        out |= channel << shift;
    }
    return out;
}

// One picture: a gradient in the hero's colours with a caption, written at once.
void AddPicture(std::vector<std::string>& args, const fs::path& out, int width, int height, unsigned colour,
                const std::string& caption, int pointSize) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The parentheses give each picture its own image list, and "+delete" drops the picture once
    // it is written, so that a long batch does not pile up in memory. The arguments reach convert
    // without a shell, so spaces and line breaks in a caption need no quoting.
    args.insert(args.end(),
                {"(", "-size", size, "gradient:" + Hex(colour) + "-" + Hex(Darker(colour)), "-fill", "white", "-stroke",
                 "#00000080", "-strokewidth", "1", "-pointsize", std::to_string(pointSize), "-annotate", "+0+0",
                 caption, "-write", out.string(), "+delete", ")"});
}

// Starts convert on a batch of pictures; 0 when it cannot start.
pid_t StartConvert(const std::vector<std::string>& pictures, const std::string& font) {
    std::vector<std::string> args = {"convert", "-font", font, "-gravity", "center", "-depth", "8"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    args.insert(args.end(), {"-size", "1x1", "xc:none", "null:"});  // convert wants an image to end with
    std::vector<char*> argv;
    // The pointers are taken only after the last insertion, because a growing vector would move
    // the strings they point into. The closing null marks the end of the list for the new process.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is looked up on PATH and runs on after this returns. The caller owns the process
    // id and has to pass it to Finished.
    return posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Blocks until the process ends, and is true only for a normal exit with status 0, not for one
// ended by a signal. The test for a positive id comes first because waitpid with 0 would wait for
// any child of the process group.
bool Finished(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Batches of about 300 pictures, two converts at a time.
bool DrawPictures(const Options& o, const std::vector<DemoHero>& heroes) {
    std::vector<std::vector<std::string>> batches(1);
    int inBatch = 0;
    for (const DemoHero& h : heroes) {
        // Fetched anew for each hero: adding a batch may move the existing ones and leave an older
        // reference dangling.
        std::vector<std::string>& batch = batches.back();
        AddPicture(batch, Under(o.game, IconPath(h)), 120, 120, h.colour, h.name, 22);
        for (int k = 1; k <= h.skinCount; ++k) {
            const std::string skin = "皮肤 " + std::to_string(k);
            AddPicture(batch, Under(o.game, PreviewPath(h, k)), 776, 479, Tint(h.colour, k), h.name + "\n" + skin, 56);
            AddPicture(batch, Under(o.game, ThumbnailPath(h, k)), 70, 120, Tint(h.colour, k), std::to_string(k), 40);
        }
        // One icon, then a preview and a thumbnail per skin: a hero with 4 skins adds 9. The limit
        // is tested after a whole hero, so a batch may run somewhat past 300.
        inBatch += 1 + 2 * h.skinCount;
        if (inBatch >= 300) {
            batches.emplace_back();
            inBatch = 0;
        }
    }
    bool ok = true;
    std::vector<pid_t> running;
    for (const auto& batch : batches) {
        // The last batch is empty when the last hero happened to fill the one before it.
        if (batch.empty()) continue;
        // With two at work, the older is waited for before another starts, even if the younger
        // would end sooner.
        if (running.size() == 2) {
            // Finished stands first so that it runs even after an earlier failure; with ok first,
            // the process would never be waited for. The lines below keep the same order for the
            // same reason.
            ok = Finished(running.front()) && ok;
            running.erase(running.begin());
        }
        const pid_t pid = StartConvert(batch, o.font);
        ok = pid != 0 && ok;
        if (pid != 0) running.push_back(pid);
    }
    // Waits for what is still running, so that every picture process has ended before the caller
    // goes on.
    for (pid_t pid : running) ok = Finished(pid) && ok;
    return ok;
}

// Describes the fields first, then gives each hero one record in list order, and leaves the layout
// and the enciphering to BuildCatalogue. An empty result is treated by main as a failure.
Bytes MakeCatalogue(const Options& o, const std::vector<DemoHero>& heroes) {
    CatalogueDescription d;
    for (int f = 1; f <= HeroRecord::lastAdField; ++f) {
        CatalogueField field;
        field.name = "F" + std::to_string(f);
        field.offset = -1;
        field.kind = FieldKind::Text;
        // Fields are text unless their number says otherwise: the two skin numbers are integers
        // and the category flags are bytes.
        if (f == HeroRecord::skinCount || f == HeroRecord::appliedSkin) field.kind = FieldKind::Integer;
        if (f >= HeroRecord::firstCategoryFlag && f < HeroRecord::firstCategoryFlag + HeroRecord::categoryCount)
            field.kind = FieldKind::Byte;
        // Only text fields are given a width here; for the others it stays 0.
        field.width = field.kind == FieldKind::Text ? kTextWidth : 0;
        d.fields.push_back(field);
    }
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const DemoHero& h = heroes[i];
        // Records count from 1, as the numbers of --applied do: heroes[0] is record 1.
        const int record = static_cast<int>(i) + 1;
        // Every field starts as empty text, so links and pictures beyond a hero's skin count stay
        // empty, as do the advertisement fields of all records but the first.
        std::vector<FieldValue> values(HeroRecord::lastAdField, FieldValue::OfText(Text()));
        // Field numbers count from 1 and the vector from 0: field 1 goes into values[0].
        auto set = [&values](int field, const FieldValue& value) {
            values[static_cast<std::size_t>(field) - 1] = value;
        };
        set(HeroRecord::heroName, FieldValue::OfText(Gbk(h.name.c_str())));
        set(HeroRecord::iconKey, FieldValue::OfText(h.iconKey));
        set(HeroRecord::skinCount, FieldValue::OfInteger(h.skinCount));
        for (int k = 1; k <= h.skinCount; ++k) {
            set(HeroRecord::SkinLink(k),
                FieldValue::OfText("http://" + o.shareHost + "/s/" + h.iconKey + "_" + std::to_string(k)));
            set(HeroRecord::SkinPreview(k), FieldValue::OfText(PreviewPath(h, k)));
            set(HeroRecord::SkinThumbnail(k), FieldValue::OfText(ThumbnailPath(h, k)));
        }
        set(HeroRecord::appliedSkin, FieldValue::OfInteger(o.applied.count(record) ? 1 : 0));
        for (int c = 0; c < HeroRecord::categoryCount; ++c)
            set(HeroRecord::firstCategoryFlag + c, FieldValue::OfInteger(h.categories[c] ? 1 : 0));
        // The advertisements are stored once, in the first hero's record: eight texts and four
        // banners, each with its address on the share host.
        if (record == 1) {
            for (int n = 1; n <= 8; ++n) {
                set(HeroRecord::AdText(n), FieldValue::OfText(Gbk("演示广告位") + std::to_string(n)));
                set(HeroRecord::AdTextAddress(n),
                    FieldValue::OfText("http://" + o.shareHost + "/ad/" + std::to_string(n)));
            }
            for (int n = 1; n <= 4; ++n) {
                set(HeroRecord::AdBannerAddress(n),
                    FieldValue::OfText("http://" + o.shareHost + "/banner/" + std::to_string(n)));
                set(HeroRecord::AdBannerPicture(n),
                    FieldValue::OfText("http://" + o.shareHost + "/banner/" + std::to_string(n) + ".jpg"));
            }
        }
        d.records.push_back(values);
    }
    return BuildCatalogue(d, o.password);
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps the line ends exactly as given. A file that cannot be opened leaves the
    // stream failed, so false comes back.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

int Usage() {
    std::cerr << "usage: skinhelper-demo GAMEDIR CATALOGUE --share-host HOST[:PORT] [--heroes N] [--password P]\n"
                 "                       [--applied R,R,...] [--font FILE]\n"
                 "                       [--server DIR [--catalogue-version N] [--program-version N]\n"
                 "                                     [--archive-site https://HOST:PORT]]\n";
    // Status 2 stands for a bad command line; failures while writing or drawing end with 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Matches "--" only at the very start of the argument. Whatever lacks it is positional, so
        // the two paths may stand before, between or after the options.
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        // Every option takes a value, and the next argument is used as that value even if it
        // starts with "--" itself.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (a == "--share-host")
            o.shareHost = value;
        else if (a == "--heroes")
            o.heroes = std::atoi(value.c_str());
        else if (a == "--password")
            o.password = value;
        else if (a == "--font")
            o.font = value;
        else if (a == "--server")
            o.server = value;
        else if (a == "--archive-site")
            o.archiveSite = value;
        else if (a == "--catalogue-version")
            o.catalogueVersion = std::atoi(value.c_str());
        else if (a == "--program-version")
            o.programVersion = std::atoi(value.c_str());
        else if (a == "--applied") {
            // Splits at commas: "3,7" gives 3 from position 0, then 7 from position 2, and start
            // becomes 4, which ends the loop. A piece that is no number becomes 0, which matches
            // no record.
            for (std::size_t start = 0; start < value.size();) {
                std::size_t end = value.find(',', start);
                if (end == std::string::npos) end = value.size();
                o.applied.insert(std::atoi(value.substr(start, end - start).c_str()));
                start = end + 1;
            }
        } else
            return Usage();
    }
    // The host becomes part of every skin link: a plain host[:port] only.
    if (positional.size() != 2 || o.heroes < 1 || o.shareHost.empty() ||
        o.shareHost.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
            std::string::npos)
        return Usage();
    o.game = positional[0];
    o.catalogue = positional[1];

    // Pictures, catalogue and server files are all made from this one list, which is what keeps
    // their names and skin counts in step.
    const std::vector<DemoHero> heroes = demo::MakeDemoHeroes(o.heroes);
    // Taking the error code keeps create_directories from throwing. It is not looked at here: a
    // missing TCLS or Game folder shows when the files below cannot be opened.
    std::error_code error;
    fs::create_directories(o.game / "TCLS", error);
    fs::create_directories(o.game / "Game", error);
    fs::create_directories(o.game / "Air/assets/images/champions", error);
    std::string list;
    // The separator goes before each name but the first, so the list does not end with a line
    // break.
    for (const char* name : demo::kDefaultArchives) list += (list.empty() ? "" : "\r\n") + std::string(name);
    if (!WriteBytes(o.game / "TCLS/Client.exe", "demo launcher\r\n") ||
        !WriteBytes(o.game / "Game/ClientZips.txt", list)) {
        std::cerr << "skinhelper-demo: cannot write into " << o.game << "\n";
        return 1;
    }
    if (!DrawPictures(o, heroes)) {
        std::cerr << "skinhelper-demo: convert failed\n";
        return 1;
    }
    const Bytes catalogue = MakeCatalogue(o, heroes);
    // The path is made absolute before it is turned into the text form that the catalogue writer
    // takes.
    if (catalogue.empty() || !WriteCatalogueFile(platform::PathText(fs::absolute(o.catalogue)), catalogue)) {
        std::cerr << "skinhelper-demo: cannot write the catalogue " << o.catalogue << "\n";
        return 1;
    }
    // Comes after the catalogue has been written, because the server's world refers to that file
    // by its path.
    if (!o.server.empty()) {
        demo::ServerWorld world;
        world.folder = o.server;
        world.catalogue = o.catalogue;
        world.host = o.shareHost;
        world.archiveSite = o.archiveSite.empty() ? "http://" + o.shareHost : o.archiveSite;
        world.catalogueVersion = o.catalogueVersion;
        world.programVersion = o.programVersion;
        if (!demo::WriteServerWorld(world, heroes, o.font)) {
            std::cerr << "skinhelper-demo: cannot write the server's files into " << o.server << "\n";
            return 1;
        }
    }
    std::cout << heroes.size() << " heroes in " << o.game.string() << ", catalogue " << o.catalogue.string() << "\n";
    return 0;
}
