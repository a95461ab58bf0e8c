// skinhelper-cli diagnose: the diagnostics window's report as JSON, the
// archives checked at once. The game folder is the one given; the catalogue
// is only read, never mended.
#include <nlohmann/json.hpp>

#include "catalog/CatalogueFile.h"
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "remote/Diagnostics.h"

using json = nlohmann::ordered_json;

namespace {

// The program's texts are in code page 936 while the JSON library expects UTF-8 strings, so each
// text has to be converted before it enters a document.
json Utf8(const Text& text) {
    return platform::Cp936ToUtf8(text);
}

// Starting from an explicit array makes an empty list print as [] and not as null.
json Texts(const std::vector<Text>& texts) {
    json out = json::array();
    for (const Text& text : texts) out.push_back(Utf8(text));
    return out;
}

// An absent archive has a null size, and one that was not checked has a null verdict and reason,
// so neither can be mistaken for a real result.
json ListedJson(const std::vector<DiagnosedArchive>& listed) {
    json out = json::array();
    for (const DiagnosedArchive& archive : listed) {
        json item = {{"name", Utf8(archive.name)},
                     {"hero", Utf8(archive.hero)},
                     {"skin", archive.skin},
                     {"present", archive.present},
                     {"size", archive.present ? json(archive.size) : json(nullptr)}};
        item["verdict"] = archive.checked ? json(ZipVerdictName(archive.verdict)) : json(nullptr);
        item["reason"] = archive.checked ? Utf8(ZipVerdictText(archive.verdict)) : json(nullptr);
        out.push_back(item);
    }
    return out;
}

// Null means there is no record at all; a record without entries prints as [].
json RecordJson(const DiagnosticReport& report) {
    if (!report.hasRecord) return nullptr;
    json out = json::array();
    for (const ListedSkin& skin : report.record)
        out.push_back({{"hero", Utf8(skin.hero)},
                       {"skin", skin.skin},
                       {"archive", Utf8(skin.archive)},
                       {"share", Utf8(skin.share)}});
    return out;
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the
// printed keys.
json ReportJson(const DiagnosticReport& report) {
    json out;
    out["version"] = Utf8(report.version);
    out["build"] = Utf8(report.build);
    out["system"] = Utf8(report.system);
    out["scale"] = nullptr;  // no window
    out["game"] = {{"folder", Utf8(report.game.folder)}, {"source", "command line"}};
    json list = {{"file", ListFileName(report.listFile)}};
    // Without a folder or a readable list file nothing is known about the list's base, so "base"
    // is null in those two cases.
    const bool read = report.listFile != DiagnosticReport::ListFile::NoFolder &&
                      report.listFile != DiagnosticReport::ListFile::Unreadable;
    list["base"] = read ? json(BaseFormName(report.baseForm)) : json(nullptr);
    list["gameArchives"] = Texts(report.gameArchives);
    list["listed"] = ListedJson(report.listed);
    out["list"] = list;
    out["record"] = RecordJson(report);
    out["catalogue"] = {
        {"version", report.catalogueVersion}, {"opened", report.catalogueOpen}, {"state", Utf8(report.catalogueState)}};
    out["hosts"] = {{"makerHost", Utf8(report.makerHost)}, {"apiHost", Utf8(report.apiHost)}};
    out["log"] = Texts(report.log);
    return out;
}

}  // namespace

int RunDiagnose(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    // positionals[0] is the command itself, so a size of 1 means no stray arguments.
    if (line.positionals.size() != 1 || game.empty()) {
        PrintError("usage: skinhelper-cli diagnose --game DIR [--catalogue FILE]\n");
        return 2;
    }
    DiagnosticsInput input;
    input.game.folder = game;
    input.programFolder = platform::ProgramDirectory();
    input.settings = settings;
    CatalogueFile catalogue;
    const Text path = line.Option("catalogue", input.programFolder + "\\" + kCatalogueFileName);
    input.catalogueOpen = catalogue.Open(path, settings.cataloguePassword, CatalogueAccess::ReadOnly);
    // A catalogue that does not open is a finding of the report, not a failure: the reason goes
    // into "state" and the command still returns 0. The error is read before Close.
    input.catalogueState = input.catalogueOpen ? "opened" : DescribeCatalogueError(catalogue.LastError());
    catalogue.Close();

    DiagnosticReport report = GatherDiagnostics(input);
    // This fills in the entries that GatherDiagnostics listed, so it has to run after it and
    // before ReportJson, which prints null verdicts for entries not marked as checked.
    CheckListedArchives(game, report.listed);
    PrintJson(ReportJson(report));
    return 0;
}
