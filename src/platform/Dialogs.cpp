#include "platform/Dialogs.h"

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<const DialogStandIn*> standIn{nullptr};
std::mutex selectionMutex;
Text& Selection() {
    static Text* selection = new Text;
    return *selection;
}

}  // namespace

void SetDialogStandIn(const DialogStandIn* replacement) {
    standIn = replacement;
}

void SetFolderBrowserSelection(const Text& path) {
    std::lock_guard<std::mutex> lock(selectionMutex);
    Selection() = path;
}

int ShowMessageBox(const Text& text, const Text& title, unsigned flags) {
    const DialogStandIn* s = standIn;
    if (s && s->messageBox) return s->messageBox(text, title, flags);
    return SystemMessageBox(text, title, flags);
}

Text BrowseForFolder(const Text& prompt) {
    const DialogStandIn* s = standIn;
    if (s && s->browseForFolder) return s->browseForFolder(prompt);
    Text selection;
    {
        std::lock_guard<std::mutex> lock(selectionMutex);
        selection = Selection();
    }
    return SystemBrowseForFolder(prompt, selection);
}

}  // namespace platform
