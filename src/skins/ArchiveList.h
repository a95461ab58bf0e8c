// The game's archive list, Game\ClientZips.txt: the game loads the archives it
// names. The tool writes it as a base list (the game's own, kept as the
// backup, else the game's default list) followed by one line for each hero
// that has a skin applied, in the order they were applied, and replaces it
// whole. The record beside it says which lines are whose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/Text.h"
#include "skins/ArchiveRecord.h"

// The 34 archive names of the game's default list, CR LF between them and
// none after the last: 667 bytes.
const Text& DefaultArchiveList();

// `base` followed by each skin's archive on a line of its own: CR LF between
// lines (none added after a base that ends with a line end), none at the
// end. An archive the base or an earlier line names is not listed again.
Text ComposeArchiveList(const Text& base, const std::vector<ListedSkin>& skins);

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

// The files beside the list as found. A list that is not a text list (a zip
// a share put in its place) has no lines; a backup that is not one is none.
struct ArchiveListFiles {
    bool hasList = false;
    Text list;
    bool hasBackup = false;
    Text backup;
    bool hasRecord = false;  // a record that reads
    ArchiveRecord record;
    RecordStatus recordStatus = RecordStatus::Absent;
    Text recordWhy;  // what is wrong with a record that does not read
    unsigned long readError = 0;  // the system's error of a list that could not be read
    // The sizes in Game of the list's lines that the record may claim, by
    // name; a name not here is missing (-1).
    std::map<Text, std::int64_t> sizes;
};

// What the files say together, the list being the truth. A line is the
// tool's when the record names it, the backup (or the default list) does
// not, and its file in Game has the recorded size or is missing; the rest of
// the list is the base. Without a record, the whole list is the game's own
// and becomes the base. A line of no hero (one the first version noted, or
// one kept from an unreadable record) counts as the tool's but is removed
// only once its file is missing: nothing shows that it is ours. With a record
// that cannot be read, the lines the kept base does not name are such lines
// when the rest of the list is that base; otherwise the whole list is the
// base, but the backup stays as it is.
struct ArchiveListState {
    Text base;  // what the skins' lines follow; what clear-all restores
    // The base is a list the game wrote since the tool last did (a game
    // update, or a list from before the record): the next write keeps it as
    // the backup, or drops the backup when it is the default list again.
    bool newBase = false;
    std::vector<ListedSkin> skins;  // the record's lines that the list holds, in its order
    std::vector<int> lines;         // each skin's 1-based line in the list
    // The player's choices, in the order chosen: every hero's line of `skins`
    // is its choice; a choice whose line the list lacks is not listed.
    std::vector<ListedSkin> choices;
};

// Whether the list holds `choice`'s line.
bool ChoiceListed(const ArchiveListState& state, const ListedSkin& choice);

ArchiveListState ReconcileArchiveList(const ArchiveListFiles& files);
// Reads the files of `gameDirectory`; false when the list is there but cannot
// be read (then nothing may be written over it).
bool ReadArchiveListFiles(const Text& gameDirectory, ArchiveListFiles& files);
// Both in one; false as above.
bool ReadArchiveListState(const Text& gameDirectory, ArchiveListState& state);

// A change of the list: a hero's skin listed (its line replaces the hero's
// earlier one and comes last), a hero's line removed, every skin's line
// removed, which restores the base, or the choices of some heroes that the
// list no longer holds listed again, in the order chosen (those whose archive
// is still the one chosen: present with the recorded size).
struct ListChange {
    enum class Kind { Apply, Restore, Clear, Reapply };
    Kind kind = Kind::Clear;
    ListedSkin skin;  // Apply: the new line (size: what was fetched, 0 for any); Restore: skin.hero
    std::vector<Text> heroes;  // Reapply
};
ListChange ApplyListChange(const Text& hero, int skin, const Text& archive, const Text& share);
ListChange RestoreListChange(const Text& hero);
ListChange ClearListChange();
ListChange ReapplyListChange(std::vector<Text> heroes);

struct ListWrite {
    bool written = false;    // the list is as the change asks (unchanged when it already was)
    ArchiveListState state;  // afterwards when written, else as found
    Text reason;             // why it was not written, in Chinese
};

// Writes the list of `gameDirectory` with `change` made. An applied archive
// is noted in the record as saved from its share, with its size on disk.
// Every file is written to a fresh temporary file and moved over its target,
// under a lock in Game that other processes honour too: the backup first
// (when the base is new), then the record naming the lines of both the old
// and the new list, then the list, then the record for the new list alone.
// A cut between any two leaves files that reconcile to the state before or
// after. Not written: no Game folder, a folder in the list's place, a list
// that cannot be read, the lock held elsewhere for `lockWaitMs`, a record of a
// newer version... A record that cannot be read is moved aside first
// (ArchiveRecordBadPath, the three newest kept), and temporary files that
// writers which no longer run left beside the list are removed.
constexpr int kListLockWaitMs = 5000;
ListWrite WriteArchiveList(const Text& gameDirectory, const ListChange& change, int lockWaitMs = kListLockWaitMs);
