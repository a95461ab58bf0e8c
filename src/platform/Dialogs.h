// Dialogs of the system: message boxes and the shell's folder browser. Tests and the testing mode can stand in for
// them; on Linux, without a stand-in, a message box is written to stderr and
// answered OK, and the folder browser is cancelled.
//
// On Windows, once the window sets itself as their owner, every dialog is
// shown on the window's thread, owned by the window and modal to it, whichever
// thread asks: the window takes no clicks while one is up, and it never falls
// behind the window. A worker waits for the answer.
#pragma once

#include <functional>
#include <utility>

#include "base/Text.h"

namespace platform {

constexpr unsigned kMbOk = 0;
constexpr unsigned kMbIconInformation = 0x40;
constexpr int kIdOk = 1;

// The button pressed; after the owner went, the box's default button at once.
int ShowMessageBox(const Text& text, const Text& title, unsigned flags);
// A folder the browser gave. `exact` is false when its path held a character
// without a code-page-936 form (Hangul, an emoji): '?' stands for it in `path`.
struct FolderChoice {
    FolderChoice(Text chosen = Text(), bool whole = true) : path(std::move(chosen)), exact(whole) {}
    Text path;
    bool exact;
};

// The shell's folder browser with an edit box, rooted at the desktop and
// opened at `startAt` when it is a folder; the chosen folder's path, empty
// when cancelled, when the choice has no file-system path or when the owner
// went. `exact`, when given, receives the choice's FolderChoice::exact.
Text BrowseForFolder(const Text& prompt, const Text& startAt = Text(), bool* exact = nullptr);

// Win32: the window (an HWND) that owns the dialogs, set on its thread once it
// exists, and nullptr on that thread once it is gone. Before it is set a
// dialog is owner-less, on the caller's thread; after nullptr it is not shown.
void SetDialogOwner(void* window);
// Dialogs of other threads waiting for the owner's thread to show them.
int QueuedDialogs();
// Changes when a dialog opens and when it closes: a press in the window that
// spans a dialog is no click.
unsigned DialogGeneration();

struct DialogStandIn {
    std::function<int(const Text& text, const Text& title, unsigned flags)> messageBox;
    std::function<FolderChoice(const Text& prompt, const Text& startAt)> browseForFolder;
};
// nullptr restores the system's dialogs. The stand-in must outlive its use.
void SetDialogStandIn(const DialogStandIn* standIn);

// The system's own, behind the dispatch above.
int SystemMessageBox(const Text& text, const Text& title, unsigned flags);
FolderChoice SystemBrowseForFolder(const Text& prompt, const Text& selection);
// Called by the system's dialogs as one opens and as it closes.
void NoteDialogOpenedOrClosed();

}  // namespace platform
