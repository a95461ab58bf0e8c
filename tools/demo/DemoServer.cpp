/*
 * Writes everything the loopback server needs to play the demo world: a skin archive, a
 * configuration document, banner pictures and the route list that ties them to URLs.
 * WriteServerWorld creates the files first and routes.json last, stopping at the first step that
 * reports failure. The routes form a chain: the configuration document names a share page, the
 * share page carries a file id, and a POST with that id to the outlink endpoint yields the
 * download address. Paths and ids therefore have to agree between the document, the share pages
 * and the outlink routes.
 */
#include "DemoServer.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/CodePage.h"
#include "support/ZipWriter.h"

namespace demo {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A failed open leaves the stream in its failed state, so the insertion does nothing and the final
// test yields false.
bool Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A share page as the cloud service writes it: the four identifiers and the
// application id in the page's script.
json SharePage(const std::string& path, const std::string& name, const std::string& fileId) {
    // The values enter the script without escaping, so name and fileId must not contain quotes or
    // backslashes. The callers build them from hero keys, digits and fixed text.
    const std::string script = "window.APPID = 30013;var d={\"pdir_key\":\"demo-dir\",\"share_key\":\"" + fileId +
                               "-key\",\"share_name\":\"" + name + "\",\"file_id\":\"" + fileId + "\"};";
    // nlohmann::json turns a braced list of pairs whose first members are strings into an object,
    // here and in the route entries below.
    return {{"path", path},
            {"contentType", "text/html; charset=utf-8"},
            {"body", "<html><head><title>share</title></head><body><script>" + script + "</script></body></html>"}};
}

json Page(const std::string& path, const std::string& title) {
    return {{"path", path},
            {"contentType", "text/html; charset=utf-8"},
            {"body", "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title +
                         "</h1></body></html>"}};
}

// Draws all four banners with a single run of ImageMagick's convert. Each parenthesised group
// makes a gradient, writes text on it, saves it and deletes it from the image list.
bool DrawBanners(const fs::path& folder, const std::string& font) {
    std::string command = "convert -font '" + font + "' -gravity center";
    const char* colours[] = {"#1E5AA8-#0B1830", "#A8321E-#300B0B", "#2E8A4A-#0B2412", "#8A6A1E-#2A1E08"};
    // The sizes of the home page's four banner slots.
    const char* sizes[] = {"847x64", "504x250", "340x64", "503x64"};
    // The three arrays run in parallel: banner n uses entry n - 1 of each, so banner 1 is 847x64
    // with 30 point text.
    const char* points[] = {"30", "44", "26", "26"};
    for (int n = 1; n <= 4; ++n)
        command += " ( -size " + std::string(sizes[n - 1]) + " gradient:" + std::string(colours[n - 1]) +
                   " -fill white -pointsize " + points[n - 1] + " -annotate +0+0 '演示横幅 " + std::to_string(n) +
                   "' -write '" + (folder / ("banner-" + std::to_string(n) + ".jpg")).string() + "' +delete )";
    // The groups leave no image behind, so a one-pixel image sent to null: gives convert a final
    // output that is discarded.
    command += " -size 1x1 xc:none null: >/dev/null 2>&1";
    // The parentheses of convert must reach it unquoted by the shell.
    std::string escaped;
    // A bare parenthesis is shell syntax; "( -size" becomes "\( -size", which reaches convert as a
    // plain argument.
    for (char c : command) {
        if (c == '(' || c == ')') escaped += '\\';
        escaped += c;
    }
    // A missing convert also ends here as false, because the shell then exits with a nonzero
    // status.
    return std::system(escaped.c_str()) == 0;
}

}  // namespace

// Skins are numbered from 1 by the route loop, so the first name looks like
// "Skin_ChiyanJianke_1.zip".
std::string ArchiveName(const DemoHero& hero, int skin) {
    return "Skin_" + hero.iconKey + "_" + std::to_string(skin) + ".zip";
}

bool WriteServerWorld(const ServerWorld& world, const std::vector<DemoHero>& heroes, const std::string& font) {
    std::error_code error;
    // The error is not examined: if the folder is missing afterwards, the first Write below fails
    // and ends the function.
    fs::create_directories(world.folder, error);
    const std::string site = "http://" + world.host;

    // One archive for every skin: real zip bytes that do not compress, so the
    // download takes long enough to be watched.
    std::mt19937 random(20261216);
    // The generator's fixed seed gives the same payload on every run. The size is cast to an
    // unsigned type, so archiveBytes must not be negative.
    std::string payload(static_cast<std::size_t>(world.archiveBytes), '\0');
    for (char& c : payload) c = static_cast<char>(random() & 0xFF);
    // Absolute paths go into the routes, so they hold whatever directory the server is started
    // from.
    const fs::path archive = fs::absolute(world.folder / "skin.zip");
    // Stored entries dated 1980-01-01.
    const zipwriter::ZipBytes zip =
        zipwriter::MakeZip({{"README.txt", "demo skin archive\r\n", false}, {"data/skin.bin", payload, false}}, 0x21);
    if (!Write(archive, std::string(zip.begin(), zip.end()))) return false;

    // Each entry is key=value closed by "||" and CR LF. The catalogue entry points at /s/sj, which
    // has to match the share page route added below.
    const std::string document = "版本号=" + std::to_string(world.programVersion) + "||\r\n官方网站=" + site +
                                 "/||\r\n广告数据是否更新=" + std::to_string(world.catalogueVersion) +
                                 "||\r\n广告数据=" + site + "/s/sj||\r\n更新提示=发现新版本，请到官网下载。||\r\n";
    const fs::path config = fs::absolute(world.folder / "gengxin.txt");
    if (!Write(config, Gbk(document.c_str()))) return false;
    if (!DrawBanners(world.folder, font)) return false;

    json routes = json::array();
    // The page for skin 1 of ChiyanJianke is /s/ChiyanJianke_1 with file id "skin-ChiyanJianke-1".
    // Distinct hero keys keep these paths from shadowing each other.
    for (const DemoHero& hero : heroes)
        for (int k = 1; k <= hero.skinCount; ++k)
            routes.push_back(SharePage("/s/" + hero.iconKey + "_" + std::to_string(k), ArchiveName(hero, k),
                                       "skin-" + hero.iconKey + "-" + std::to_string(k)));
    routes.push_back(SharePage("/s/sj", "sj.edb", "demo-catalogue"));
    // The outlink endpoint: the catalogue's file id gets the catalogue, every
    // other file the skin archive (the later route wins).
    const auto outlink = [&](const std::string& address) {
        return "X_POST({\"data\":{\"rsp_body\":{\"download_url\": \"" + address + "\"}}})";
    };
    routes.push_back(
        {{"path", "/newcgi/outlink.fcg"}, {"method", "POST"}, {"body", outlink(world.archiveSite + "/ftn/skin.zip")}});
    // This must come after the general outlink route. Skin ids begin with "skin-" and do not
    // contain "demo-catalogue", so their requests fall through to the archive.
    routes.push_back({{"path", "/newcgi/outlink.fcg"},
                      {"method", "POST"},
                      {"requestContains", "demo-catalogue"},
                      {"body", outlink(site + "/ftn/sj.edb")}});
    routes.push_back({{"path", "/ftn/skin.zip"},
                      {"file", archive.string()},
                      {"contentType", "application/zip"},
                      {"ranges", true},
                      {"bytesPerSecond", world.bytesPerSecond}});
    // No bytesPerSecond is set here, unlike the archive route, which is slowed on purpose.
    routes.push_back({{"path", "/ftn/sj.edb"},
                      {"file", fs::absolute(world.catalogue).string()},
                      {"contentType", "application/octet-stream"},
                      {"ranges", true}});
    routes.push_back({{"path", "/guanggaowei/gengxin.txt"}, {"file", config.string()}});
    for (int n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        // Each banner has two routes: the picture at /banner/1.jpg and the page it stands for at
        // /banner/1.
        routes.push_back({{"path", "/banner/" + number + ".jpg"},
                          {"file", fs::absolute(world.folder / ("banner-" + number + ".jpg")).string()},
                          {"contentType", "image/jpeg"}});
        routes.push_back(Page("/banner/" + number, "演示横幅 " + number));
    }
    for (int n = 1; n <= 8; ++n) routes.push_back(Page("/ad/" + std::to_string(n), "演示广告位" + std::to_string(n)));
    routes.push_back(Page("/", "演示官网"));
    routes.push_back(Page("/lol", "演示产品页"));
    routes.push_back(Page("/tongji/", "演示统计页"));
    // Written last, so this call is reached only once the archive, configuration document and
    // banners have succeeded. dump throws on strings that are not valid UTF-8.
    return Write(world.folder / "routes.json", routes.dump(1));
}

}  // namespace demo
