// The hero catalogue at start-up: "sj.edb" in the program's directory is
// opened when its version, recorded in x.ini, is not older than the version
// the maker publishes.
#pragma once

#include <cstdint>

#include "net/Text.h"

// Runs after the version check, on the window thread.
void RefreshHeroData();

// The version of the local catalogue: x.ini section "gg" key "g" in `folder`, 0 when absent.
std::int32_t StoredHeroDataVersion(const Text& folder);
// Whether the local catalogue of `folder` is older than `published`.
bool HeroDataIsStale(const Text& folder, std::int32_t published);
// The branch for a current catalogue: opens `folder`\sj.edb as the process's
// hero catalogue; false when it is absent or does not open.
bool OpenLocalHeroData(const Text& folder);
