// Process-wide state: the program's globals outside the window (the window's
// own are in ui/WindowState.h), created before the main window and released
// at shutdown.
//
// Worker threads and download callbacks read and write these while the window
// thread does too, so texts are SharedText (a copy is read under a lock) and
// numbers are atomic. The objects are never deleted: a detached worker that is
// still running when the process ends must never touch freed memory, so
// ReleaseGlobals empties them and the system reclaims the memory at exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/SharedText.h"
#include "net/Services.h"
#include "platform/Registry.h"
#include "ui/WindowState.h"

extern SharedText& GameDirectory;
extern SharedText& officialSite;  // address of the maker's site (remote configuration)
extern SharedText& adDataLink;
extern std::atomic<std::int32_t> localVersion;
extern std::atomic<std::int32_t> adDataVersion;
extern RegistryReader* registryReader;
extern SharedText& currentArchiveName;
extern SharedText& downloadUrl;

class StartUp;
// The start-up of this process (app/StartUp.h): made by CreateGlobals with
// ProgramServices(), joined by ReleaseGlobals. Shared: a download's end that
// is being delivered keeps the start-up it belongs to.
std::shared_ptr<StartUp> ProcessStartUp();
// A fresh start-up with `services` (tests); the old one's worker is joined.
void ReplaceStartUp(Services services);

// Creates the global objects in their order; all other globals start empty.
void CreateGlobals();
// The shutdown routine: empties everything, once; later calls do nothing.
void ReleaseGlobals();
// True once shutdown has begun; workers stop touching the window then.
bool ShuttingDown();
