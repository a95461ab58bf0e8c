// Fixtures of the start-up tests: a program folder of the test's own, the
// main window built headless, a fresh start-up of the process with services
// whose message box and browser the test records, hero
// catalogues carrying an advertisement block, and the loopback server playing
// the maker's server, the share page, the outlink endpoint and the file server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "net/Http.h"
#include "pack/HeadlessHost.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "remote/HeroDataRefresh.h"
#include "remote/RemoteConfig.h"
#include "support/HttpTestServer.h"
#include "support/TempFolder.h"
#include "ui/AdSlots.h"
#include "ui/MainWindowLayout.h"

namespace remotetest {

// The 24 texts of an advertisement block, fields 35 to 58 in order, marked
// with `tag` so that two catalogues can be told apart.
inline std::vector<Text> AdFields(const Text& tag, const std::vector<Text>& pictures = {}) {
    std::vector<Text> block;
    for (int n = 1; n <= 8; ++n) {
        block.push_back(tag + Gbk("链接") + std::to_string(n));
        block.push_back("http://ad.example/" + tag + "/" + std::to_string(n));
    }
    for (int n = 1; n <= 4; ++n) block.push_back("http://banner.example/" + tag + "/" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) block.push_back(n <= static_cast<int>(pictures.size()) ? pictures[n - 1] : Text());
    return block;
}

// A catalogue of three heroes, all fields text, record 1 carrying `ad`.
inline Bytes AdCatalogue(const std::vector<Text>& ad, const Text& password = "205179") {
    CatalogueDescription d;
    for (int f = 1; f <= HeroRecord::lastAdField; ++f) {
        CatalogueField field;
        field.name = "f" + std::to_string(f);
        field.kind = FieldKind::Text;
        field.offset = -1;
        field.width = f >= HeroRecord::firstAdField ? 160 : 24;
        d.fields.push_back(field);
    }
    for (int r = 1; r <= 3; ++r) {
        std::vector<FieldValue> record(HeroRecord::lastAdField, FieldValue::OfText(Text()));
        record[0] = FieldValue::OfText(Gbk("英雄") + std::to_string(r));
        if (r == 1)
            for (std::size_t i = 0; i < ad.size(); ++i)
                record[static_cast<std::size_t>(HeroRecord::firstAdField) - 1 + i] = FieldValue::OfText(ad[i]);
        d.records.push_back(record);
    }
    return BuildCatalogue(d, password);
}

inline std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct ShownBox {
    Text text, title;
    unsigned flags;
};

// The main window headless, nothing open, the program folder empty.
struct StartUpTest : ::testing::Test {
    TempFolder program;
    TestServer server;
    std::unique_ptr<pack::HeadlessHost> host;
    platform::DialogStandIn dialogs;
    std::vector<ShownBox> boxes;
    std::vector<Text> opened;
    int answer = platform::kIdOk;
    std::mutex mutex;  // boxes come from workers and the downloader too
    std::unique_ptr<Program> process;
    HttpTimeouts timeouts{5000, 20000};  // of the start-up's requests, from UseServices on

    void SetUp() override {
        process = std::make_unique<Program>(Settings());
        BuildMainWindowLayout(window());
        host = std::make_unique<pack::HeadlessHost>(window().pack);
        dialogs.messageBox = [this](const Text& text, const Text& title, unsigned flags) {
            return Box(text, title, flags);
        };
        dialogs.browseForFolder = [](const Text&, const Text&) { return Text(); };
        platform::SetDialogStandIn(&dialogs);
        UseServices(Text());
    }
    void TearDown() override {
        host.reset();
        process.reset();  // its start-up records into this fixture
        platform::SetDialogStandIn(nullptr);
    }
    ui::Window& window() { return process->window(); }
    // A fresh start-up of the process whose services record boxes and
    // opened addresses here, with `makerHost` in their settings.
    void UseServices(const Text& makerHost) {
        Services services = process->services();
        services.settings.makerHost = makerHost;
        services.settings.connectTimeoutMs = timeouts.connectMs;
        services.settings.requestTimeoutMs = timeouts.requestMs;
        services.settings.requestDeadlineMs = timeouts.deadlineMs;
        services.messageBox = [this](const Text& text, const Text& title, unsigned flags) {
            return Box(text, title, flags);
        };
        services.openAddress = [this](const Text& address) {
            opened.push_back(address);
            return true;
        };
        process->ReplaceStartUp(std::move(services));
    }
    // The process's start-up: its worker and its catalogue refresh.
    void StartStartUpWorker(const ProgramPlace& place) { process->startUp()->Start(place); }
    StartUpReport JoinStartUpWorker() { return process->startUp()->Join(); }
    CatalogueReport WaitForHeroDataRefresh(int timeoutMs) { return process->startUp()->refresh().Wait(timeoutMs); }
    int Box(const Text& text, const Text& title, unsigned flags) {
        std::lock_guard<std::mutex> lock(mutex);
        boxes.push_back({text, title, flags});
        return answer;
    }

    std::vector<ShownBox> Boxes() {
        std::lock_guard<std::mutex> lock(mutex);
        return boxes;
    }
    // The maker's host: the server's address under this test's prefix, so
    // the fixed path of the document lands on this test's route.
    Text MakerHost() const { return server.HostPort() + server.Path(""); }
    ProgramPlace Place() const { return {program.Path(), MakerHost(), MakerHost(), "205179"}; }
    void Document(const Text& body, int status = 200) {
        server.Route("/guanggaowei/gengxin.txt", {{"status", status}, {"bodyHex", Hex(body)}});
    }
    void PutCatalogue(const Bytes& image) { ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), image)); }
    void StoreVersion(const Text& version) {
        ASSERT_TRUE(platform::WriteIniText(program.File("x.ini"), "gg", "g", version));
    }
    Text StoredVersion() { return platform::ReadIniText(program.File("x.ini"), "gg", "g", "none"); }
    Text Slot(int n) { return window().pack.GetText(ui::AdSlotName(n)); }
};

}  // namespace remotetest
