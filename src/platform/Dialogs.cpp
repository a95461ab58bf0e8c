#include "platform/Dialogs.h"

#include <atomic>
#include <mutex>

#include "base/Log.h"

namespace platform {

namespace {

// The tests' stand-in for the system's dialogs, which are the process's too.
std::atomic<const DialogStandIn*> standIn{nullptr};
// Dialogs opened or closed in the process: a modal loop runs for its whole
// thread, so a press and its release may be split by one (see pack/Pointer).
std::atomic<unsigned> generation{0};

// A stand-in's dialog opens and closes as the system's would.
template <typename Show>
auto AsDialog(Show show) {
    NoteDialogOpenedOrClosed();
    auto answer = show();
    NoteDialogOpenedOrClosed();
    return answer;
}

}  // namespace

void SetDialogStandIn(const DialogStandIn* replacement) {
    standIn = replacement;
}

unsigned DialogGeneration() {
    return generation.load();
}

void NoteDialogOpenedOrClosed() {
    ++generation;
}

int ShowMessageBox(const Text& text, const Text& title, unsigned flags) {
    Log("ui", "message box \"" + title + "\": " + text);
    const DialogStandIn* s = standIn;
    if (s && s->messageBox) return AsDialog([&] { return s->messageBox(text, title, flags); });
    return SystemMessageBox(text, title, flags);
}

Text BrowseForFolder(const Text& prompt, const Text& startAt, bool* exact) {
    const DialogStandIn* s = standIn;
    const FolderChoice choice = s && s->browseForFolder ? AsDialog([&] { return s->browseForFolder(prompt, startAt); })
                                                        : SystemBrowseForFolder(prompt, startAt);
    if (exact) *exact = choice.exact;
    return choice.path;
}

}  // namespace platform
