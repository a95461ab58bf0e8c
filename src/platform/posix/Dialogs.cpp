// Linux has no GUI of ours: message boxes go to stderr, the folder browser is
// always cancelled.
#include <cstdio>

#include "platform/Console.h"
#include "platform/Dialogs.h"

namespace platform {

int SystemMessageBox(const Text& text, const Text& title, unsigned) {
    WriteText(stderr, title + ": " + text + "\n");
    return kIdOk;
}

FolderChoice SystemBrowseForFolder(const Text&, const Text&) {
    return FolderChoice();
}

void SetDialogOwner(void*) {}

int QueuedDialogs() {
    return 0;
}

}  // namespace platform
