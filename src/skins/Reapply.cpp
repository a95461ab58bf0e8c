/*
 * Finds the choices the list has lost, checks their archives on disk and lists the whole ones
 * again. ReapplyChoices reads the state once, makes one outcome for each unlisted choice and
 * passes the heroes whose archive is whole to a single write. The state that write returns then
 * settles what each outcome says.
 */
#include "skins/Reapply.h"

#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "skins/ZipCheck.h"

std::vector<ListedSkin> UnlistedChoices(const ArchiveListState& state) {
    std::vector<ListedSkin> unlisted;
    for (const ListedSkin& choice : state.choices)
        if (!ChoiceListed(state, choice)) unlisted.push_back(choice);
    return unlisted;
}

std::vector<ListedSkin> RestorableChoices(const Text& gameDirectory, const ArchiveListState& state) {
    std::vector<ListedSkin> restorable;
    for (const ListedSkin& choice : UnlistedChoices(state))
        if (platform::RegularFileSize(gameDirectory + "\\Game\\" + choice.archive) == choice.size)
            restorable.push_back(choice);
    return restorable;
}

// The size tests come first, so the zip is read only when the file is there with its recorded
// size.
Text ChoiceArchiveProblem(const Text& gameDirectory, const ListedSkin& choice) {
    const Text path = gameDirectory + "\\Game\\" + choice.archive;
    const std::int64_t size = platform::RegularFileSize(path);
    if (size < 0) return Gbk("皮肤文件不存在");
    if (size != choice.size) return Gbk("皮肤文件已被改动");
    return DescribeZipReport(CheckZipFileReport(path));
}

// With no outcomes this is true once `written` is set: nothing was missing.
bool Reapply::AllListed() const {
    if (!written) return false;
    for (const ReapplyOutcome& outcome : outcomes)
        if (!outcome.listed) return false;
    return true;
}

Reapply ReapplyChoices(const Text& gameDirectory, const std::function<void(int, int)>& progress) {
    Reapply result;
    ArchiveListState state;
    result.read = ReadArchiveListState(gameDirectory, state);
    if (!result.read) {
        result.reason = Gbk("无法读取配置文件");
        return result;
    }
    std::vector<Text> whole;
    const std::vector<ListedSkin> unlisted = UnlistedChoices(state);
    for (const ListedSkin& choice : unlisted) {
        ReapplyOutcome outcome;
        outcome.choice = choice;
        outcome.reason = ChoiceArchiveProblem(gameDirectory, choice);
        if (outcome.reason.empty()) whole.push_back(choice.hero);
        result.outcomes.push_back(outcome);
        if (progress) progress(static_cast<int>(result.outcomes.size()), static_cast<int>(unlisted.size()));
    }
    // Either nothing was unlisted or no archive passed. Both count as written, but in the second
    // case the outcomes stay unlisted with their reasons, so AllListed is false.
    if (whole.empty()) {
        result.written = true;
        result.state = state;
        return result;
    }
    const ListWrite written = WriteArchiveList(gameDirectory, ReapplyListChange(whole));
    result.written = written.written;
    result.reason = written.reason;
    result.state = written.state;
    for (ReapplyOutcome& outcome : result.outcomes) {
        // A reason from the archive check stands; only the choices sent to the write are settled
        // here.
        if (!outcome.reason.empty()) continue;
        outcome.listed = written.written && ChoiceListed(written.state, outcome.choice);
        // Changed between the check and the write.
        if (!outcome.listed) outcome.reason = written.written ? Gbk("皮肤文件已被改动") : written.reason;
    }
    return result;
}
