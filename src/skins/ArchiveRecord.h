// The tool's record beside the archive list, Game\ClientZips.txt.skinhelper:
// which lines of the list the tool added and whose skin each one is, and for
// each archive it saved into Game the share it came from and its size. The list is the truth: the record
// is reconciled with it on every read, and a file the record does not own is
// never reused nor replaced, so two shares that name their file alike never
// share an archive and a share never overwrites what the game needs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Text.h"

// One archive the tool saved into Game.
struct RecordedArchive {
    Text name;
    std::int64_t size = 0;
    Text share;  // the share link's address, or the file id
};

// One line the tool added to the list: a hero's applied skin. Heroes are
// named by field 1, since a refreshed catalogue may number them otherwise.
struct ListedSkin {
    Text hero;     // empty for a line noted by an older version, which kept no hero
    int skin = 0;  // 0 with no hero
    Text archive;  // the line
    Text share;
    std::int64_t size = 0;
};

struct ArchiveRecord {
    std::vector<ListedSkin> listed;  // in the order of their lines
    std::vector<RecordedArchive> archives;
};

Text ArchiveRecordPath(const Text& gameDirectory);

// The record's file format (version line, one line per entry); Parse fails on
// anything it does not understand, and an unreadable record counts as none.
// Parse also reads the previous version, whose lines name no hero.
Text FormatArchiveRecord(const ArchiveRecord& record);
bool ParseArchiveRecord(const Text& content, ArchiveRecord& record);

// The record of `gameDirectory`: false when there is none (or none that this
// version reads). Archives whose file is gone or has another size are dropped.
bool ReadArchiveRecord(const Text& gameDirectory, ArchiveRecord& record);

// Whether the archive `archiveName` in Game may be reused for `share`: the
// record says the tool saved it from that share and the file still has the
// recorded size.
bool RecordOwnsArchive(const Text& gameDirectory, const Text& archiveName, const Text& share);

// The name under which an archive from `share` is saved into Game and listed:
// `archiveName` itself when no file of that name exists or the record owns it
// for this share; otherwise "name(1).ext", "name(2).ext"... the first that is
// free or already owned for this share. The game's own names (the default
// list, the kept game list, the list's own files) are never given out. Empty
// when no name up to (99) is free.
Text ArchiveSaveName(const Text& gameDirectory, const Text& archiveName, const Text& share);
