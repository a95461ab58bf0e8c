/*
 * Collects the program's state, the game folder's archive list, the catalogue's status and recent
 * log lines into a DiagnosticReport, and renders that report as code page 936 text.
 * GatherDiagnostics fills everything but the archive verdicts, CheckListedArchives may then add
 * those to the report's `listed`, and FormatDiagnostics can be called before or after it. Hosts
 * and share links are redacted while gathering, so whatever reads the report sees only the
 * redacted form. The tables at the top turn enumeration values into names and texts by position.
 */
#include "remote/Diagnostics.h"

#include <iterator>

#include "base/Log.h"
#include "base/Url.h"
#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "remote/BuildCommit.h"
#include "remote/HeroDataRefresh.h"
#include "remote/RemoteConfig.h"
#include "skins/ArchiveList.h"

namespace {

// The name (ASCII, stable: scripts read the JSON) and the text (UTF-8, for
// the window) of each value of an enumeration, in the enumeration's order.
struct Naming {
    const char* name;
    const char* text;
};

constexpr Naming kSources[] = {{"none", "未获取"}, {"registry", "注册表"}, {"chosen", "手动选择"}};  // text only
// The check counts up to the enumerator it names. A value appended after that one needs a new row
// and a new name here, otherwise NamingOf shows it with the last row's text.
static_assert(std::size(kSources) == static_cast<std::size_t>(GameFolder::Source::Chosen) + 1, "one per value");

// Rows are found by index, so reordering ListFile means reordering these as well: Text is value 2
// and takes the third row.
constexpr Naming kListFiles[] = {{"no game folder", "（无游戏目录）"},
                                 {"absent", "不存在"},
                                 {"text", "文本列表"},
                                 {"not a text list", "不是文本列表"},
                                 {"unreadable", "无法读取"}};
static_assert(std::size(kListFiles) == static_cast<std::size_t>(DiagnosticReport::ListFile::Unreadable) + 1,
              "one per value");

constexpr Naming kBaseForms[] = {{"default list", "默认列表"},
                                 {"game list, kept", "游戏自己的列表（已备份）"},
                                 {"game list, new", "游戏自己的列表（新，下次写入时备份）"}};
static_assert(std::size(kBaseForms) == static_cast<std::size_t>(DiagnosticReport::BaseForm::NewGameList) + 1,
              "one per value");

constexpr Naming kVerdicts[] = {{"readable", "压缩包完好"},
                                {"not a zip", "不是压缩包（无目录或目录无法解析）"},
                                {"unsupported", "不支持（加密或未知压缩方式）"},
                                {"too many entries", "文件过多"},
                                {"too large", "解压后过大"},
                                {"overlapping entries", "文件相互重叠"},
                                {"damaged", "压缩包损坏（文件校验失败）"}};
static_assert(std::size(kVerdicts) == static_cast<std::size_t>(ZipVerdict::Damaged) + 1, "one per value");

// N is deduced from the table. A value beyond the end gets the last row instead of reading outside
// the array; a negative one becomes a huge size_t and ends up there too.
template <typename Enum, std::size_t N>
const Naming& NamingOf(const Naming (&table)[N], Enum value) {
    const auto index = static_cast<std::size_t>(value);
    return table[index < N ? index : N - 1];
}

Text ArchivePath(const Text& gameFolder, const Text& name) {
    return gameFolder + "\\Game\\" + name;
}

// Clang is tested first because it usually defines __GNUC__ as well, and on Windows may define
// _MSC_VER.
Text Compiler() {
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "gcc " __VERSION__;
#elif defined(_MSC_VER)
    return "msvc " + std::to_string(_MSC_FULL_VER);
#else
    return "unknown compiler";
#endif
}

// Fills the report's list and record parts. Both early returns leave the later fields at their
// defaults, and FormatDiagnostics leaves out those sections for the same two states.
void ReadArchiveListPart(const Text& gameFolder, DiagnosticReport& report) {
    if (gameFolder.empty()) return;
    ArchiveListFiles files;
    if (!ReadArchiveListFiles(gameFolder, files)) {
        report.listFile = DiagnosticReport::ListFile::Unreadable;
        return;
    }
    if (!files.hasList)
        report.listFile = DiagnosticReport::ListFile::Absent;
    else
        report.listFile =
            IsTextArchiveList(files.list) ? DiagnosticReport::ListFile::Text : DiagnosticReport::ListFile::NotText;
    // Runs for an absent or non-text list as well, so base and skins are reported in those cases
    // too.
    const ArchiveListState state = ReconcileArchiveList(files);
    // Equality with the default list is tested before `newBase`, so a base identical to the
    // default is reported as Default whatever that flag says.
    if (state.base == DefaultArchiveList())
        report.baseForm = DiagnosticReport::BaseForm::Default;
    else
        report.baseForm =
            state.newBase ? DiagnosticReport::BaseForm::NewGameList : DiagnosticReport::BaseForm::KeptGameList;
    report.gameArchives = ArchiveListNames(state.base);
    for (const ListedSkin& skin : state.skins) {
        DiagnosedArchive archive;
        archive.name = skin.archive;
        archive.hero = skin.hero;
        archive.skin = skin.skin;
        archive.size = platform::RegularFileSize(ArchivePath(gameFolder, skin.archive));
        // A negative size means no regular file was found; an empty file has size 0 and still
        // counts as present.
        archive.present = archive.size >= 0;
        report.listed.push_back(archive);
    }
    report.hasRecord = files.hasRecord;
    report.record = files.record.listed;
    // A share link's query may hold its password.
    for (ListedSkin& skin : report.record) skin.share = RedactedAddress(skin.share);
}

// Only the label is converted from UTF-8. The value is appended as it is, so callers must pass
// text already in code page 936 or plain ASCII.
Text Line(const char* label, const Text& value) {
    return Gbk(label) + value + "\r\n";
}

Text OrNone(const Text& text) {
    return text.empty() ? Gbk("（无）") : text;
}

Text SourceText(GameFolder::Source source) {
    return Gbk(NamingOf(kSources, source).text);
}

Text ArchiveLine(const DiagnosedArchive& archive) {
    Text line = "  " + archive.name;
    // The bracket is dropped when no hero is known, since a skin number alone would say little.
    if (!archive.hero.empty()) line += " [" + archive.hero + " " + Gbk("皮肤") + std::to_string(archive.skin) + "]";
    if (!archive.present) return line + Gbk("：文件不存在") + "\r\n";
    line += Gbk("：") + std::to_string(archive.size) + Gbk(" 字节，");
    // `checked` decides first: an unchecked archive still holds the initial NotAZip, which would
    // otherwise read as a real result.
    line += archive.checked ? ZipVerdictText(archive.verdict) : Gbk("正在检查…");
    return line + "\r\n";
}

}  // namespace

Text ProgramVersionText() {
    return "v" + std::to_string(kProgramVersion) + ".0";
}

const char* ListFileName(DiagnosticReport::ListFile file) {
    return NamingOf(kListFiles, file).name;
}
const char* BaseFormName(DiagnosticReport::BaseForm form) {
    return NamingOf(kBaseForms, form).name;
}
const char* ZipVerdictName(ZipVerdict verdict) {
    return NamingOf(kVerdicts, verdict).name;
}
Text ZipVerdictText(ZipVerdict verdict) {
    return Gbk(NamingOf(kVerdicts, verdict).text);
}

Text ProgramBuildText() {
    // The commit macro must expand to a string literal, as it is joined to the text before it at
    // compile time.
    return Compiler() + ", commit " SKINHELPER_COMMIT;
}

GameFolder::Source DiagnosedGameFolderSource(const Text& folder, const RegistryReader& registry) {
    // Answered before the registry is asked, so an empty folder can't be matched with an empty
    // discovery result.
    if (folder.empty()) return GameFolder::Source::None;
    return DiscoverGameFolder(registry).folder == folder ? GameFolder::Source::Registry : GameFolder::Source::Chosen;
}

DiagnosticReport GatherDiagnostics(const DiagnosticsInput& input) {
    DiagnosticReport report;
    report.version = ProgramVersionText();
    report.build = ProgramBuildText();
    report.system = platform::SystemVersionText();
    report.scalePercent = input.scalePercent;
    report.game = input.game;
    ReadArchiveListPart(input.game.folder, report);
    report.catalogueVersion = StoredHeroDataVersion(input.programFolder);
    report.catalogueOpen = input.catalogueOpen;
    report.catalogueState = input.catalogueState;
    report.makerHost = RedactedAddress(input.settings.makerHost);
    report.apiHost = RedactedAddress(input.settings.apiHost);
    // Taken last, so anything the steps above wrote to the log can still appear.
    report.log = RecentLogLines(kDiagnosticLogLines);
    return report;
}

// `gameFolder` must be the folder the list was gathered from, as entries hold only names. The
// entries are changed in place without a lock, so nothing else may use the vector during the run.
void CheckListedArchives(const Text& gameFolder, std::vector<DiagnosedArchive>& listed) {
    for (DiagnosedArchive& archive : listed) {
        // Absent archives stay unchecked; ArchiveLine reports them as missing before it looks at
        // the verdict.
        if (!archive.present) continue;
        archive.verdict = CheckZipFile(ArchivePath(gameFolder, archive.name));
        archive.checked = true;
    }
}

Text FormatDiagnostics(const DiagnosticReport& report) {
    Text text;
    text += Line("程序版本：", report.version);
    text += Line("构建：", report.build);
    text += Line("系统：", report.system);
    // A scale of 150 gives "150%"; zero or less stands for no window.
    text += Line("缩放：", report.scalePercent > 0 ? std::to_string(report.scalePercent) + "%" : Gbk("（无窗口）"));
    text += Line("游戏目录：", OrNone(report.game.folder));
    text += Line("目录来源：", SourceText(report.game.source));
    text += Line("列表文件：", Gbk(NamingOf(kListFiles, report.listFile).text));
    // With no folder or an unreadable list, `baseForm` is merely its default, and printing it
    // would claim a base that was never determined.
    if (report.listFile != DiagnosticReport::ListFile::NoFolder &&
        report.listFile != DiagnosticReport::ListFile::Unreadable) {
        text += Line("列表基础：", Gbk(NamingOf(kBaseForms, report.baseForm).text));
        Text names;
        // The separator goes before each name but the first, so "a" and "b" give "a b" with no
        // trailing space.
        for (const Text& name : report.gameArchives) names += (names.empty() ? "" : " ") + name;
        text += Line("游戏自己的压缩包：", OrNone(names));
        // With entries to follow, the value is empty and the line serves as their heading; the
        // record and log sections work the same way.
        text += Line("本工具列出的压缩包：", report.listed.empty() ? Gbk("（无）") : Text());
        for (const DiagnosedArchive& archive : report.listed) text += ArchiveLine(archive);
        text += Line("应用记录：", report.hasRecord ? Text() : Gbk("（无）"));
        for (const ListedSkin& skin : report.record)
            text += "  " + OrNone(skin.hero) + " " + Gbk("皮肤") + std::to_string(skin.skin) + " " + skin.archive +
                    " " + skin.share + "\r\n";
    }
    text += Line("英雄数据版本：", std::to_string(report.catalogueVersion));
    // The state is added in brackets only when the catalogue is closed and a state was given; for
    // an open catalogue it is left out of the text though the report keeps it.
    text += Line("英雄数据：", (report.catalogueOpen ? Gbk("已打开") : Gbk("未打开")) +
                                   (report.catalogueOpen || report.catalogueState.empty()
                                        ? Text()
                                        : Gbk("（") + report.catalogueState + Gbk("）")));
    text += Line("makerHost：", OrNone(report.makerHost));
    text += Line("apiHost：", OrNone(report.apiHost));
    text += Line("最近的日志：", report.log.empty() ? Gbk("（无）") : Text());
    for (const Text& line : report.log) text += line + "\r\n";
    return text;
}
