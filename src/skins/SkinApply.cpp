#include "skins/SkinApply.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/Downloads.h"
#include "app/Globals.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "skins/ArchiveList.h"
#include "skins/ArchiveName.h"
#include "skins/ArchiveRecord.h"
#include "skins/ShareLink.h"
#include "skins/ZipCheck.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/SkinPanel.h"

Text ResolvingText() {
    return Gbk("正在为您获取下载地址...");
}
Text ResolvedText() {
    return Gbk("已获取到下载地址");
}
Text ResolveFailedText() {
    return Gbk("获取下载地址失败 /(ㄒoㄒ)/~~");
}
Text ListWriteFailedText() {
    return Gbk("写入配置文件失败!");
}
Text DownloadFailedText() {
    return Gbk("下载皮肤失败!");
}
Text AppliedText(const Text& heroName) {
    return Gbk("应用：") + heroName + Gbk(" 成功!");
}

namespace {

Text ApplyButton() {
    return Gbk("按钮EX1");
}
Text StatusLabel() {
    return Gbk("标签EX2");
}
Text ProgressBar() {
    return Gbk("进度条EX1");
}
Text ProgressTimer() {
    return Gbk("时钟1");
}

// The running apply and its worker. At most one apply runs: the button stays
// disabled until it ends, and StartApply joins the previous worker first.
struct ApplyState {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool downloading = false;
    // Set by clear-all and shutdown: the running apply leaves no mark, no
    // archive and no list line behind from then on.
    bool cancelled = false;
    SkinChoice choice;  // of the apply whose download runs
    Text heroName;
    Text archiveName;  // the name it is saved and listed under
    Text share;        // the share link it comes from
    ApplyObserver observer;
    Text apiHost;
    // Owned, never detached: the process must not exit while a worker still
    // runs, even in its thread's own clean-up.
    std::thread worker;
};

ApplyState& State() {
    static auto* state = new ApplyState;  // never destroyed: a download's end may come at exit
    return *state;
}

// Held around every lasting effect of an apply (its mark, its list line) and
// around clear-all, so that a clear-all either comes after an apply's effect
// and undoes it, or comes first and the apply makes none.
std::mutex& CommitMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

bool Cancelled() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().cancelled;
}

ApplyObserver Observer() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().observer;
}

void ShowStatus(const Text& text) {
    mainWindow.SetText(StatusLabel(), text);
    const ApplyObserver observer = Observer();
    if (observer.status) observer.status(text);
}

// Every end of an apply comes here. The button is enabled last, so a new apply
// cannot start before this one has written its list.
void EndApply(bool listed) {
    const ApplyObserver observer = Observer();
    if (observer.ended) observer.ended(listed);
    mainWindow.SetDisabled(ApplyButton(), false);
    std::lock_guard<std::mutex> lock(State().mutex);
    --State().running;
    State().changed.notify_all();
}

Text ArchivePath(const Text& gameDirectory, const Text& archiveName) {
    return gameDirectory + "\\Game\\" + archiveName;
}

// The badge on skin `skin` of the panel and on the hero's item of the grid.
void MarkApplied(const SkinChoice& choice) {
    // The panel may show another hero by now: its skins are not marked then.
    if (ui::SelectedHeroRecord() == choice.record) {
        const Text skins = ui::SkinListName();
        if (mainWindow.ListElementCount(skins) < 2)
            mainWindow.ListAddElement(skins, ui::PictureElement(33, 3, 40, 20, 0));
        mainWindow.ListSetItemImage(skins, choice.skin, 2, BadgeImage());
        mainWindow.ListSelectItem(skins, choice.skin);
    }
    // The grid may have been rebuilt since the click: find the hero by record.
    const Text heroes = ui::HeroListName();
    for (int item = 1; item <= mainWindow.ListItemCount(heroes); ++item) {
        if (TextToInteger(mainWindow.ListGetItemText(heroes, item, 3)) != choice.record) continue;
        ui::ShowHeroBadge(item);
        break;
    }
    mainWindow.ListRefresh(ui::SkinListName());
}

// Lists `archiveName`, recorded as saved from `share`, and shows the outcome;
// nothing when the apply was cancelled.
bool Register(const SkinChoice& choice, const Text& archiveName, const Text& share, const Text& heroName) {
    std::lock_guard<std::mutex> commit(CommitMutex());
    if (Cancelled()) return false;
    const bool listed = WriteArchiveListIn(choice.gameDirectory, archiveName, share);
    ShowStatus(listed ? AppliedText(heroName) : ListWriteFailedText());
    return listed;
}

}  // namespace

void SetApplyObserver(ApplyObserver observer) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().observer = std::move(observer);
}

void SetApplyApiHost(const Text& host) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().apiHost = host;
}

void StartApply(const SkinChoice& choice) {
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        previous = std::move(State().worker);
    }
    // The previous apply has ended (its button was enabled) or is ending.
    if (previous.joinable()) previous.join();
    std::lock_guard<std::mutex> lock(State().mutex);
    // Checked under the lock that StopApplies takes after the shutdown has
    // begun: either it finds this worker and joins it, or none is started.
    if (ShuttingDown()) return;
    ++State().running;
    State().cancelled = false;
    State().worker = std::thread([choice] { ApplySkinWorker(choice); });
}

void StopApplies() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (State().running > 0) State().cancelled = true;
        worker = std::move(State().worker);
    }
    // Bounded: the downloads are stopped already, the worker's requests have
    // their timeouts, and from here on it writes nothing.
    if (worker.joinable()) worker.join();
}

bool WaitForAppliesToEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(State().mutex);
    return State().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return State().running == 0; });
}

void ApplySkinWorker(const SkinChoice& choice) {
    AppliedSkin applied;
    {
        // A clear-all that came first leaves nothing to mark. The catalogue's
        // lock is held for the record's reads and writes only, never across
        // the requests below.
        std::lock_guard<std::mutex> commit(CommitMutex());
        if (Cancelled()) {
            EndApply(false);
            return;
        }
        applied = TheHeroDatabase().ApplySkin(choice.record, choice.skin);
        MarkApplied(choice);
    }
    ShowStatus(ResolvingText());

    const ShareLinkResult resolved = ResolveShareLink(applied.shareLink, choice.apiHost);
    // A name Windows would read as another file, the catalogue's name, a game
    // archive's or the list's own name would replace what the game needs:
    // such shares are refused.
    const bool refusedName = !resolved.archiveName.empty() && !IsSkinArchiveName(resolved.archiveName);
    if (!resolved.archiveName.empty() && !refusedName) currentArchiveName.Set(resolved.archiveName);
    downloadUrl.Set(resolved.address);
    if (ShuttingDown() || Cancelled()) {
        EndApply(false);
        return;
    }
    if (resolved.address.empty() || resolved.address == ShareLinkFailureText() || refusedName) {
        ShowStatus(ResolveFailedText());
        EndApply(false);
        return;
    }

    // A file in Game is reused only when the record says it was saved from
    // this very share: two shares may name their files alike, and a file the
    // tool did not save is never replaced. A clash gets a name of its own.
    const Text share = applied.shareLink;
    const Text archiveName = ArchiveSaveName(choice.gameDirectory, resolved.archiveName, share);
    if (archiveName.empty()) {
        ShowStatus(DownloadFailedText());
        EndApply(false);
        return;
    }
    currentArchiveName.Set(archiveName);
    // An owned copy counts only when it still reads as an archive; a damaged
    // one is downloaded again and replaced.
    if (RecordOwnsArchive(choice.gameDirectory, archiveName, share) &&
        IsReadableZipFile(ArchivePath(choice.gameDirectory, archiveName))) {
        EndApply(Register(choice, archiveName, share, applied.heroName));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().downloading = true;
        State().choice = choice;
        State().heroName = applied.heroName;
        State().archiveName = archiveName;
        State().share = share;
    }
    ShowStatus(ResolvedText());
    StartSkinDownload();
}

void StartSkinDownload() {
    Text directory, archiveName;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        directory = State().choice.gameDirectory + "\\Game\\";
        archiveName = State().archiveName;
    }
    // The timer starts first: a task that ends at once stops it after this.
    mainWindow.SetTimerPeriod(ProgressTimer(), 1000);
    if (!Cancelled() && AddDownload(downloadUrl.Get(), directory, archiveName)) {
        // A clear-all between the resolution and the start found no download
        // to stop.
        if (Cancelled()) CancelDownload();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().downloading = false;
    }
    mainWindow.SetTimerPeriod(ProgressTimer(), 0);
    if (!Cancelled()) ShowStatus(DownloadFailedText());
    EndApply(false);
}

void FinishSkinDownload(const Text& downloaded, bool complete) {
    SkinChoice choice;
    Text heroName, archiveName, share;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (!State().downloading) {
            // Not an apply's download: nothing of ours to finish.
            return;
        }
        State().downloading = false;
        choice = State().choice;
        heroName = State().heroName;
        archiveName = State().archiveName;
        share = State().share;
    }
    if (ShuttingDown()) {
        // Stopped by the shutdown: nothing is registered.
        platform::RemoveFileIfPresent(downloaded);
        EndApply(false);
        return;
    }
    mainWindow.SetTimerPeriod(ProgressTimer(), 0);
    mainWindow.SetPosition(ProgressBar(), 0);
    if (Cancelled()) {
        // Stopped by clear-all: the archive is neither kept nor listed.
        platform::RemoveFileIfPresent(downloaded);
        EndApply(false);
        return;
    }

    // Only a complete, readable archive gets the archive's name, and only
    // one that is still free or ours: a file may have come in the meantime.
    archiveName = ArchiveSaveName(choice.gameDirectory, archiveName, share);
    const Text target = ArchivePath(choice.gameDirectory, archiveName);
    bool placed = false;
    if (complete && !archiveName.empty() && IsReadableZipFile(downloaded)) {
        placed = platform::RenameOver(downloaded, target);
    }
    if (!placed) {
        platform::RemoveFileIfPresent(downloaded);
        ShowStatus(DownloadFailedText());
        EndApply(false);
        return;
    }
    EndApply(Register(choice, archiveName, share, heroName));
}

void ApplySelectedSkin() {
    const int record = ui::SelectedHeroRecord();
    if (mainWindow.Disabled(ApplyButton()) || selectedSkin <= 0 || record < 1) return;
    mainWindow.SetDisabled(ApplyButton(), true);
    SkinChoice choice;
    choice.record = record;
    choice.skin = selectedSkin;
    choice.gameDirectory = GameDirectory.Get();
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        choice.apiHost = State().apiHost;
    }
    if (choice.apiHost.empty()) choice.apiHost = LoadSettings().apiHost;
    StartApply(choice);
}

void ClearAllSkins() {
    bool downloading = false;
    {
        std::lock_guard<std::mutex> commit(CommitMutex());
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            if (State().running > 0) State().cancelled = true;
            downloading = State().downloading;
        }
        TheHeroDatabase().ClearAllSkins();
        WriteArchiveList();
        BuildFullHeroList();
    }
    // Outside the lock: CancelDownload waits for the download's end event,
    // which takes it; the event finds the apply cancelled and lists nothing.
    if (downloading) CancelDownload();
}
