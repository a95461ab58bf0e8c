#include "remote/Diagnostics.h"

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "remote/BuildCommit.h"
#include "remote/HeroDataRefresh.h"
#include "remote/RemoteConfig.h"
#include "skins/ArchiveList.h"

namespace {

Text ArchivePath(const Text& gameFolder, const Text& name) {
    return gameFolder + "\\Game\\" + name;
}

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
    const ArchiveListState state = ReconcileArchiveList(files);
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
        archive.present = archive.size >= 0;
        report.listed.push_back(archive);
    }
    report.hasRecord = files.hasRecord;
    report.record = files.record.listed;
}

Text Line(const char* label, const Text& value) {
    return Gbk(label) + value + "\r\n";
}

Text OrNone(const Text& text) {
    return text.empty() ? Gbk("（无）") : text;
}

Text SourceText(GameFolder::Source source) {
    switch (source) {
        case GameFolder::Source::Registry:
            return Gbk("注册表");
        case GameFolder::Source::Chosen:
            return Gbk("手动选择");
        case GameFolder::Source::None:
            break;
    }
    return Gbk("未获取");
}

Text ListFileText(DiagnosticReport::ListFile file) {
    switch (file) {
        case DiagnosticReport::ListFile::NoFolder:
            return Gbk("（无游戏目录）");
        case DiagnosticReport::ListFile::Absent:
            return Gbk("不存在");
        case DiagnosticReport::ListFile::Text:
            return Gbk("文本列表");
        case DiagnosticReport::ListFile::NotText:
            return Gbk("不是文本列表");
        case DiagnosticReport::ListFile::Unreadable:
            break;
    }
    return Gbk("无法读取");
}

Text BaseFormText(DiagnosticReport::BaseForm form) {
    switch (form) {
        case DiagnosticReport::BaseForm::Default:
            return Gbk("默认列表");
        case DiagnosticReport::BaseForm::KeptGameList:
            return Gbk("游戏自己的列表（已备份）");
        case DiagnosticReport::BaseForm::NewGameList:
            break;
    }
    return Gbk("游戏自己的列表（新，下次写入时备份）");
}

Text ArchiveLine(const DiagnosedArchive& archive) {
    Text line = "  " + archive.name;
    if (!archive.hero.empty()) line += " [" + archive.hero + " " + Gbk("皮肤") + std::to_string(archive.skin) + "]";
    if (!archive.present) return line + Gbk("：文件不存在") + "\r\n";
    line += Gbk("：") + std::to_string(archive.size) + Gbk(" 字节，");
    line += archive.checked ? ZipVerdictText(archive.verdict) : Gbk("正在检查…");
    return line + "\r\n";
}

}  // namespace

Text ProgramVersionText() {
    return "v" + std::to_string(kProgramVersion) + ".0";
}

Text ProgramBuildText() {
    return Compiler() + ", commit " SKINHELPER_COMMIT;
}

const char* GameFolderSourceName(GameFolder::Source source) {
    switch (source) {
        case GameFolder::Source::Registry:
            return "registry";
        case GameFolder::Source::Chosen:
            return "chosen";
        case GameFolder::Source::None:
            break;
    }
    return "none";
}

const char* ListFileName(DiagnosticReport::ListFile file) {
    switch (file) {
        case DiagnosticReport::ListFile::NoFolder:
            return "no game folder";
        case DiagnosticReport::ListFile::Absent:
            return "absent";
        case DiagnosticReport::ListFile::Text:
            return "text";
        case DiagnosticReport::ListFile::NotText:
            return "not a text list";
        case DiagnosticReport::ListFile::Unreadable:
            break;
    }
    return "unreadable";
}

const char* BaseFormName(DiagnosticReport::BaseForm form) {
    switch (form) {
        case DiagnosticReport::BaseForm::Default:
            return "default list";
        case DiagnosticReport::BaseForm::KeptGameList:
            return "game list, kept";
        case DiagnosticReport::BaseForm::NewGameList:
            break;
    }
    return "game list, new";
}

const char* ZipVerdictName(ZipVerdict verdict) {
    switch (verdict) {
        case ZipVerdict::Readable:
            return "readable";
        case ZipVerdict::NotAZip:
            return "not a zip";
        case ZipVerdict::Unsupported:
            return "unsupported";
        case ZipVerdict::TooManyEntries:
            return "too many entries";
        case ZipVerdict::TooLarge:
            return "too large";
        case ZipVerdict::Overlapping:
            return "overlapping entries";
        case ZipVerdict::Damaged:
            break;
    }
    return "damaged";
}

Text ZipVerdictText(ZipVerdict verdict) {
    switch (verdict) {
        case ZipVerdict::Readable:
            return Gbk("压缩包完好");
        case ZipVerdict::NotAZip:
            return Gbk("不是压缩包（无目录或目录无法解析）");
        case ZipVerdict::Unsupported:
            return Gbk("不支持（加密或未知压缩方式）");
        case ZipVerdict::TooManyEntries:
            return Gbk("文件过多");
        case ZipVerdict::TooLarge:
            return Gbk("解压后过大");
        case ZipVerdict::Overlapping:
            return Gbk("文件相互重叠");
        case ZipVerdict::Damaged:
            break;
    }
    return Gbk("压缩包损坏（文件校验失败）");
}

GameFolder::Source DiagnosedGameFolderSource(const Text& folder, const RegistryReader& registry) {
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
    report.makerHost = input.settings.makerHost;
    report.apiHost = input.settings.apiHost;
    report.log = RecentLogLines(kDiagnosticLogLines);
    return report;
}

void CheckListedArchives(const Text& gameFolder, std::vector<DiagnosedArchive>& listed) {
    for (DiagnosedArchive& archive : listed) {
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
    text += Line("缩放：", report.scalePercent > 0 ? std::to_string(report.scalePercent) + "%" : Gbk("（无窗口）"));
    text += Line("游戏目录：", OrNone(report.game.folder));
    text += Line("目录来源：", SourceText(report.game.source));
    text += Line("列表文件：", ListFileText(report.listFile));
    if (report.listFile != DiagnosticReport::ListFile::NoFolder &&
        report.listFile != DiagnosticReport::ListFile::Unreadable) {
        text += Line("列表基础：", BaseFormText(report.baseForm));
        Text names;
        for (const Text& name : report.gameArchives) names += (names.empty() ? "" : " ") + name;
        text += Line("游戏自己的压缩包：", OrNone(names));
        text += Line("本工具列出的压缩包：", report.listed.empty() ? Gbk("（无）") : Text());
        for (const DiagnosedArchive& archive : report.listed) text += ArchiveLine(archive);
        text += Line("应用记录：", report.hasRecord ? Text() : Gbk("（无）"));
        for (const ListedSkin& skin : report.record)
            text += "  " + OrNone(skin.hero) + " " + Gbk("皮肤") + std::to_string(skin.skin) + " " + skin.archive +
                    " " + skin.share + "\r\n";
    }
    text += Line("英雄数据版本：", std::to_string(report.catalogueVersion));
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
