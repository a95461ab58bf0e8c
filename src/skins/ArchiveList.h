// The game's archive list, Game\ClientZips.txt: the game loads the archives it
// names. The tool writes it in two forms only, the game's default list or the
// default list plus one skin archive, and replaces it whole.
#pragma once

#include "net/Text.h"

// The 34 archive names of the game's default list, CR LF between them and
// none after the last: 667 bytes.
const Text& DefaultArchiveList();

// The list in the form for `archiveName`; the default list for an empty name.
Text ArchiveListContent(const Text& archiveName);
// Whether `content` is one of the tool's two forms.
bool IsToolArchiveList(const Text& content);

// Paths under `gameDirectory`: the list, and the backup of a list the tool did
// not write (the game's own, after an update of the game).
Text ArchiveListPath(const Text& gameDirectory);
Text ArchiveListBackupPath(const Text& gameDirectory);

// Writes the list of `gameDirectory` for `archiveName`, or, for an empty name,
// the list that clear-all restores: the backup when there is one, else the
// default list. The file is written beside the list and moved over it, so a
// crash never leaves half a list; a list on disk that is neither of the
// tool's forms is first kept as the backup. False when the list could not be
// written (no Game folder, a folder in the list's place...).
bool WriteArchiveListIn(const Text& gameDirectory, const Text& archiveName);
// The same in GameDirectory.
bool WriteArchiveList(const Text& archiveName = Text());
