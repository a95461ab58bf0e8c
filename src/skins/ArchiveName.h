// Names under which a shared file may land in the game's Game folder. The
// name comes from a share page, so it is outside input: Windows must open
// exactly the file it names, and that file must not be one the game needs.
#pragma once

#include "base/Text.h"

// Whether `name` is one plain file name that Windows takes exactly as it is
// written. Refused: separators, alternate streams (':'), wildcards and the
// other characters Windows forbids, control bytes, "..", trailing dots and
// spaces (Windows strips them, so "ClientZips.txt." opens the list), any '~'
// (8.3 short aliases such as "CLIENT~1.TXT" open their long-named file),
// device names (CON, NUL, COM1...), and bytes that are not valid code page
// 936 (converting them would lose what they say).
bool IsPlainFileName(const Text& name);

// Whether a share may be saved into the Game folder under `name` and listed:
// a plain file name that is not one of the game's own archives, not the
// catalogue's name, and not the list or a file kept beside it.
bool IsSkinArchiveName(const Text& name);
