// Dialogs of the system: message boxes and the shell's folder browser. Tests and the testing mode can stand in for
// them; on Linux, without a stand-in, a message box is written to stderr and
// answered OK, and the folder browser is cancelled.
#pragma once

#include <functional>

#include "base/Text.h"

namespace platform {

constexpr unsigned kMbOk = 0;
constexpr unsigned kMbIconInformation = 0x40;
constexpr int kIdOk = 1;

// Owner-less message box; the button pressed.
int ShowMessageBox(const Text& text, const Text& title, unsigned flags);
// The shell's folder browser with an edit box, rooted at the desktop, owned by
// the active window; the chosen folder's path, empty when cancelled or when
// the choice has no file-system path.
Text BrowseForFolder(const Text& prompt);
// The folder the browser shows selected when it opens (testing mode).
void SetFolderBrowserSelection(const Text& path);

struct DialogStandIn {
    std::function<int(const Text& text, const Text& title, unsigned flags)> messageBox;
    std::function<Text(const Text& prompt)> browseForFolder;
};
// nullptr restores the system's dialogs. The stand-in must outlive its use.
void SetDialogStandIn(const DialogStandIn* standIn);

// The system's own, behind the dispatch above.
int SystemMessageBox(const Text& text, const Text& title, unsigned flags);
Text SystemBrowseForFolder(const Text& prompt, const Text& selection);

}  // namespace platform
