// The game's archive list, Game\ClientZips.txt: the game loads the archives it
// names. The tool writes it in two forms only, the game's default list or the
// default list plus one skin archive, and replaces it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "base/Text.h"

// The 34 archive names of the game's default list, CR LF between them and
// none after the last: 667 bytes.
const Text& DefaultArchiveList();

// The list in the form for `archiveName`; the default list for an empty name.
Text ArchiveListContent(const Text& archiveName);
// Whether `content` is a list the tool wrote: the default list, or the
// default list plus one line that the record says the tool added (`listed`).
// A game update that adds one archive makes a list of the second shape too,
// and it is the game's.
bool IsToolArchiveList(const Text& content, const std::set<Text>& listed);

// A name that can stand on a line of the list and name a file in Game: not
// empty, not "." or "..", no path separator, no ':', no control byte.
bool IsListedFileName(const Text& name);
// The names of a list: its lines without line ends, empty lines skipped.
std::vector<Text> ArchiveListNames(const Text& list);
constexpr std::size_t kTextListLimit = 64 * 1024;

// Paths under `gameDirectory`: the list, the backup of a list the tool did
// not write (the game's own, after an update of the game), and the lock file
// that writers of the list, the backup and the record take first.
Text ArchiveListPath(const Text& gameDirectory);
Text ArchiveListBackupPath(const Text& gameDirectory);
Text ArchiveListLockPath(const Text& gameDirectory);

// Whether `content` may be kept as the backup of the game's own list: a text
// list of at most 64 KiB, no zero byte, every line a plain file name. A share
// that replaced the list with a zip must not become what clear-all restores.
bool IsTextArchiveList(const Text& content);

// Writes the list of `gameDirectory` for `archiveName`, or, for an empty name,
// the list that clear-all restores: the backup when there is one, else the
// default list. A list on disk that the record does not describe as the
// tool's (without a record: anything but the default list) is the game's and
// is first kept as the backup, when it is a text list. The record notes the
// line and, when `share` is given, that the archive came from `share` with
// `size` bytes (-1: its size on disk). Every file is written to a fresh
// temporary file and moved over its target, under a lock in Game that other
// processes honour too. False when the list could not be written (no Game
// folder, a folder in the list's place, the lock held elsewhere for 5 s...).
bool WriteArchiveListIn(const Text& gameDirectory, const Text& archiveName, const Text& share = Text(),
                        std::int64_t size = -1);
