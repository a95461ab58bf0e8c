// What the loopback server serves in the demo world: the maker's site (the
// configuration document, advertisement pages and banners), the cloud
// service (a share page for every skin and for the catalogue, the outlink
// endpoint) and the file server (one real skin archive, the catalogue).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DemoHeroes.h"

namespace demo {

struct ServerWorld {
    std::filesystem::path folder;       // where the files and routes.json go
    std::filesystem::path catalogue;    // the catalogue the server hands out
    std::string host;                   // host:port of the loopback server
    std::string archiveSite;            // scheme, host and port the skin archive is fetched from
    int catalogueVersion = 1;           // announced in the configuration document
    int programVersion = 1;             // announced newest program version
    long long archiveBytes = 3 << 20;   // size of the skin archive
    long long bytesPerSecond = 160000;  // per connection, so the progress can be watched
};

// The archive name a skin is shared under.
std::string ArchiveName(const DemoHero& hero, int skin);

// Writes the archive, the configuration document, the banners and routes.json
// (a JSON array of the server's routes) into world.folder. False on failure.
bool WriteServerWorld(const ServerWorld& world, const std::vector<DemoHero>& heroes, const std::string& font);

}  // namespace demo
