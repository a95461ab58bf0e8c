// The tool's record beside the archive list, Game\ClientZips.txt.skinhelper:
// the player's choices (each hero's chosen skin, until the player takes it
// off, whether or not the list still holds it), which lines of the list the
// tool added and whose skin each one is, and for each archive it saved into
// Game the share it came from and its size. The list is the truth: the record
// is reconciled with it on every read, and a file the record does not own is
// never reused nor replaced, so two shares that name their file alike never
// share an archive and a share never overwrites what the game needs.
#pragma once

#include <cstddef>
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
    Text hero;     // empty for a line of unknown owner: one the first version noted, or kept from an unreadable record
    int skin = 0;  // 0 with no hero
    Text archive;  // the line
    Text share;
    std::int64_t size = 0;  // of the archive when listed; 0 for a line of no hero
};

struct ArchiveRecord {
    // One per hero, in the order they were chosen. A choice stays when the
    // game writes a list without its line: it is then "not listed".
    std::vector<ListedSkin> choices;
    std::vector<ListedSkin> listed;  // in the order of their lines
    std::vector<RecordedArchive> archives;
    // While a write runs: the list it writes, by size and CRC-32, and the
    // choices once that list is on disk (the choices above are those before).
    bool pending = false;
    std::int64_t pendingSize = 0;
    std::uint32_t pendingCrc = 0;
    std::vector<ListedSkin> nextChoices;
};

// The CRC-32 of a list, as a pending write names it.
std::uint32_t ListCrc(const Text& list);

Text ArchiveRecordPath(const Text& gameDirectory);
// Where an unreadable record is moved aside: the newest here, older ones
// as .bad.1, .bad.2.
Text ArchiveRecordBadPath(const Text& gameDirectory);
// The record never grows past this: a larger file is not ours.
constexpr std::size_t kRecordLimit = 1 << 20;

// The record's file format (version line, one line per entry). The record
// is bytes, not text: lines and fields are cut byte by byte, and a field's
// '%', bytes up to 0x20, 0x7F and every byte that is not part of a valid
// code-page-936 pair are written as %XX, so that no field can end in a lead
// byte that a reader stepping over double-byte characters would join to the
// line end. Any field without a zero byte reads back as it was written.
Text FormatArchiveRecord(const ArchiveRecord& record);

// How a record reads. Damaged: anything this version does not understand (a
// raw control byte in a line, an unknown line, %00...), or more than
// kRecordLimit bytes. Newer: the version line of a later version, which this
// one must never overwrite.
enum class RecordStatus { Absent, Read, Damaged, Newer };
// The first version's lines name no hero and carry no size. The second
// version kept no choices: its lines of a hero are read as its choices too.
RecordStatus ParseArchiveRecord(const Text& content, ArchiveRecord& record, Text* why);
inline bool ParseArchiveRecord(const Text& content, ArchiveRecord& record) {
    return ParseArchiveRecord(content, record, nullptr) == RecordStatus::Read;
}

// The record of `gameDirectory`. Archives whose file is gone or has another
// size are dropped. `why` says what is wrong with a record that does not read.
RecordStatus ReadArchiveRecordFile(const Text& gameDirectory, ArchiveRecord& record, Text* why = nullptr);
// True when it reads.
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
