// The diagnostics: what a player can send to whoever helps them, gathered
// from the program's state, the game folder and the log. The window shows it
// as text and the CLI as JSON; both gather it here. Never the catalogue's
// password, and addresses (hosts, share links) only as RedactedAddress shows
// them.
//
// Gathering is quick except for the check of each listed archive, which reads
// whole archives: GatherDiagnostics leaves them unchecked, and
// CheckListedArchives, run off the window thread, fills the verdicts in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "platform/Settings.h"
#include "skins/ArchiveRecord.h"
#include "skins/GameDirectory.h"
#include "skins/ZipCheck.h"

// One archive the tool listed in the game's list.
struct DiagnosedArchive {
    Text name;
    Text hero;  // whose line it is (empty for a line of an older version)
    int skin = 0;
    bool present = false;    // a regular file in Game
    std::int64_t size = -1;  // bytes on disk; -1 when absent
    bool checked = false;    // the zip check has run
    ZipVerdict verdict = ZipVerdict::NotAZip;
};

// What the program knows besides the game folder's files.
struct DiagnosticsInput {
    int scalePercent = 0;  // the window's scale; 0 without a window
    GameFolder game;       // the folder in use and where it came from
    Text programFolder;    // x.ini (the catalogue's version), sj.edb
    Settings settings;     // only the hosts are reported
    bool catalogueOpen = false;
    Text catalogueState;  // why it did not open, or how it opened
};

struct DiagnosticReport {
    Text version;  // "v1.0"
    Text build;    // compiler and commit, nothing that changes between two builds of one commit
    Text system;
    int scalePercent = 0;
    GameFolder game;

    // The game's archive list.
    enum class ListFile { NoFolder, Absent, Text, NotText, Unreadable };
    ListFile listFile = ListFile::NoFolder;
    enum class BaseForm { Default, KeptGameList, NewGameList };
    BaseForm baseForm = BaseForm::Default;
    std::vector<Text> gameArchives;        // the base's names
    std::vector<DiagnosedArchive> listed;  // the tool's lines the list holds, in its order
    bool hasRecord = false;
    std::vector<ListedSkin> record;  // the record's skin lines, their shares redacted

    std::int32_t catalogueVersion = 0;  // as x.ini holds it; 0 when absent
    bool catalogueOpen = false;
    Text catalogueState;
    Text makerHost;  // redacted
    Text apiHost;
    std::vector<Text> log;  // the last lines, oldest first
};

constexpr std::size_t kDiagnosticLogLines = 50;

// Where the game folder in use, `folder`, came from: the program takes the
// registry's folder at start and a chosen one afterwards, so a folder that is
// not the registry's was chosen. (One chosen that is also the registry's says
// registry, which is no less true.)
GameFolder::Source DiagnosedGameFolderSource(const Text& folder, const RegistryReader& registry);

// Everything but the archives' verdicts.
DiagnosticReport GatherDiagnostics(const DiagnosticsInput& input);
// Runs the zip check of each present listed archive (slow: reads them whole).
void CheckListedArchives(const Text& gameFolder, std::vector<DiagnosedArchive>& listed);

// "v1.0" for kProgramVersion 1.
Text ProgramVersionText();
// The compiler and the commit this program was built from.
Text ProgramBuildText();

// Short names for the report's fields (ASCII, stable: scripts read the JSON).
const char* ListFileName(DiagnosticReport::ListFile file);
const char* BaseFormName(DiagnosticReport::BaseForm form);
const char* ZipVerdictName(ZipVerdict verdict);
// What a verdict means, for a person (code page 936).
Text ZipVerdictText(ZipVerdict verdict);

// The report as the window shows it and the copy button copies it: one fact
// a line, CR LF between lines. Unchecked archives say "正在检查…".
Text FormatDiagnostics(const DiagnosticReport& report);
