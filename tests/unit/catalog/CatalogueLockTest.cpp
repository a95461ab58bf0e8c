// Two processes with one catalogue open: the test program starts a copy of
// itself that runs one of the DISABLED_ helper tests below, chosen by an
// environment variable, to hold a lock or to read and write the file.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "CatalogueTestKit.h"
#include "platform/Paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

using namespace catalogtest;

namespace {

constexpr const char* kHelperVariable = "SKINHELPER_CATALOGUE_HELPER";

Text HelperArgument(const char* name) {
#ifdef _WIN32
    const std::wstring wide(name, name + std::strlen(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    return value ? platform::WideToCp936(value) : Text();
#else
    const char* value = std::getenv(name);
    return value ? platform::Utf8ToCp936(std::string(value)) : Text();
#endif
}

bool Exists(const Text& path) {
    return std::filesystem::exists(platform::NativePath(path));
}

bool WaitFor(const Text& path) {
    for (int i = 0; i < 2000 && !Exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Exists(path);
}

void Touch(const Text& path) {
    WriteCatalogueFile(path, Bytes{1});
}

// A running copy of this program, with `request` in the helper variable.
class Helper {
public:
    explicit Helper(const Text& request) {
        const std::string filter = "--gtest_filter=CatalogueLockHelper.DISABLED_Run";
#ifdef _WIN32
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests " +
                               std::wstring(filter.begin(), filter.end());
        const std::string name = kHelperVariable;
        SetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(), platform::Cp936ToWide(request).c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
        }
        SetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(), nullptr);
#else
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.push_back(std::string(kHelperVariable) + "=" + platform::Cp936ToUtf8(request));
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe";
        std::string all = "--gtest_also_run_disabled_tests";
        std::string only = filter;
        char* argv[] = {self.data(), all.data(), only.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            execve(self.c_str(), argv, envp.data());
            _exit(127);
        }
#endif
    }
    // The helper's exit code; -1 when it could not be started or waited for.
    int Wait() {
#ifdef _WIN32
        if (!process_) return -1;
        WaitForSingleObject(process_, 60000);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        return static_cast<int>(code);
#else
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }
    ~Helper() {
        if (
#ifdef _WIN32
            process_
#else
            pid_ > 0
#endif
        )
            Wait();
    }

private:
#ifdef _WIN32
    HANDLE process_ = nullptr;
#else
    pid_t pid_ = -1;
#endif
};

// Requests: "hold|PATH|OFFSET|LENGTH" (holds until PATH.release appears,
// after making PATH.held), "write|PATH|PASSWORD|RECORD|VALUE" and
// "read|PATH|PASSWORD|RECORD" (exit code: field 1 of the record, 200 on
// failure), "delete|PATH" (exit code 0 when the file was deleted).
TEST(CatalogueLockHelper, DISABLED_Run) {
    const std::vector<Text> request = SplitText(HelperArgument(kHelperVariable), "|");
    if (request.empty()) return;
    if (request[0] == "hold") {
        platform::SharedFile file;
        if (file.Open(request[1]) != platform::FileOpenResult::Opened) std::exit(101);
        if (file.TryLock(TextToInteger(request[2]), TextToInteger(request[3])) != platform::LockResult::Locked)
            std::exit(102);
        Touch(request[1] + ".held");
        if (!WaitFor(request[1] + ".release")) std::exit(103);
        std::exit(0);
    }
    CatalogueFile file;
    if (request[0] == "delete") {
        std::error_code error;
        std::exit(std::filesystem::remove(platform::NativePath(request[1]), error) ? 0 : 1);
    }
    if (!file.Open(request[1], request[2]) || !file.GoTo(static_cast<int>(TextToInteger(request[3])))) std::exit(200);
    if (request[0] == "write")
        std::exit(file.WriteField(1, FieldValue::OfInteger(static_cast<int>(TextToInteger(request[4])))) ? 0 : 201);
    const FieldValue value = file.ReadField(1);
    std::exit(value.kind == ValueKind::Integer ? static_cast<int>(value.integer) : 200);
}

// The lock waits' clock in virtual time: each pause is noted and passes at
// once, after doing what the test asked for at the next pause.
struct VirtualClock {
    std::uint64_t now = 1000;
    std::vector<int> pauses;
    std::function<void()> atPause;

    CatalogueFile::LockClock Clock() {
        return {[this] { return now; },
                [this](int milliseconds) {
                    pauses.push_back(milliseconds);
                    now += static_cast<std::uint64_t>(milliseconds);
                    if (auto act = std::exchange(atPause, nullptr)) act();
                }};
    }
    // The wait tried again after each pause of 20 to 39 ms and gave up at
    // the first try after the patience had passed.
    void ExpectGaveUpAt(int patience) const {
        ASSERT_FALSE(pauses.empty());
        int waited = 0;
        for (int pause : pauses) {
            EXPECT_GE(pause, 20);
            EXPECT_LE(pause, 39);
            EXPECT_LT(waited, patience);
            waited += pause;
        }
        EXPECT_GE(waited, patience);
    }
};

class CatalogueLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogueDescription d;
        d.fields = {Field("n", FieldKind::Integer), Field("t", FieldKind::Text, -1, 20)};
        for (int r = 1; r <= 5; ++r) d.records.push_back({FieldValue::OfInteger(r), FieldValue::OfText("x")});
        path = folder.File("locked.edb");
        ASSERT_TRUE(WriteCatalogueFile(path, BuildCatalogue(d, "205179")));
        ASSERT_TRUE(file.Open(path, "205179"));
        file.SetLockClock(clock.Clock());
    }
    // A helper holding `length` bytes from `offset` until released.
    std::unique_ptr<Helper> Hold(std::int64_t offset, std::int64_t length) {
        auto helper =
            std::make_unique<Helper>("hold|" + path + "|" + std::to_string(offset) + "|" + std::to_string(length));
        EXPECT_TRUE(WaitFor(path + ".held"));
        return helper;
    }
    int Release(Helper& helper) {
        Touch(path + ".release");
        const int code = helper.Wait();
        std::filesystem::remove(platform::NativePath(path + ".held"));
        std::filesystem::remove(platform::NativePath(path + ".release"));
        return code;
    }
    static constexpr std::int64_t kRecord2 = 116 + 72 * 2 + 24;
    TempFolder folder;
    Text path;
    CatalogueFile file;
    VirtualClock clock;
};

TEST_F(CatalogueLockTest, AWriteByOneProcessIsReadByTheOther) {
    EXPECT_EQ(Helper("write|" + path + "|205179|3|42").Wait(), 0);
    ASSERT_TRUE(file.GoTo(3));
    EXPECT_EQ(file.ReadField(1).integer, 42);
    ASSERT_TRUE(file.GoTo(4));
    ASSERT_TRUE(file.WriteField(1, FieldValue::OfInteger(77)));
    EXPECT_EQ(Helper("read|" + path + "|205179|4").Wait(), 77);
    EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(CatalogueLockTest, ARecordHeldBeyondThePatienceReadsEmptyAndRefusesWrites) {
    auto helper = Hold(kRecord2, 1);
    ASSERT_TRUE(file.GoTo(2));
    const FieldValue value = file.ReadField(1);
    EXPECT_EQ(value.integer, 0);
    EXPECT_EQ(value.kind, ValueKind::Integer);
    clock.ExpectGaveUpAt(CatalogueFile::kDefaultLockPatienceMs);
    clock.pauses.clear();
    EXPECT_FALSE(file.WriteField(1, FieldValue::OfInteger(9)));
    clock.ExpectGaveUpAt(CatalogueFile::kDefaultLockPatienceMs);
    clock.pauses.clear();
    ASSERT_TRUE(file.GoTo(3));
    EXPECT_EQ(file.ReadField(1).integer, 3);  // other records are free
    EXPECT_TRUE(clock.pauses.empty());
    EXPECT_EQ(Release(*helper), 0);
    ASSERT_TRUE(file.GoTo(2));
    EXPECT_EQ(file.ReadField(1).integer, 2);
    EXPECT_TRUE(file.WriteField(1, FieldValue::OfInteger(9)));
    EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(CatalogueLockTest, OpenIsRefusedWhileAnotherProcessHoldsTheFileBeyondThePatience) {
    file.Close();
    file.SetLockPatience(300);
    auto helper = Hold(0, 0x7FFFFFFF);
    EXPECT_FALSE(file.Open(path, "205179"));
    EXPECT_EQ(file.LastError(), CatalogueError::Locked);
    clock.ExpectGaveUpAt(300);
    EXPECT_EQ(Release(*helper), 0);
    EXPECT_TRUE(file.Open(path, "205179"));
}

// Another owner of a lock (a second open of the file: the operating system
// keeps their locks apart as it does between processes) holds it until the
// wait's first pause; the open, a write and a read wait for it and succeed
// once it lets go.
TEST_F(CatalogueLockTest, OpenAndFieldAccessWaitForALockHeldForAWhile) {
    struct Case {
        const char* what;
        std::int64_t offset, length;
        std::function<bool(CatalogueFile&)> operation;
    };
    const Case cases[] = {
        {"open, a record held", kRecord2, 1, [this](CatalogueFile& f) { return f.Open(path, "205179"); }},
        {"open, the whole file held", 0, 0x7FFFFFFF, [this](CatalogueFile& f) { return f.Open(path, "205179"); }},
        {"write", kRecord2, 1,
         [](CatalogueFile& f) { return f.GoTo(2) && f.WriteField(1, FieldValue::OfInteger(22)); }},
        {"read", kRecord2, 1, [](CatalogueFile& f) { return f.GoTo(2) && f.ReadField(1).integer == 22; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).rfind("open", 0) == 0) file.Close();
        platform::SharedFile other;
        ASSERT_EQ(other.Open(path), platform::FileOpenResult::Opened);
        ASSERT_EQ(other.TryLock(c.offset, c.length), platform::LockResult::Locked);
        clock.pauses.clear();
        clock.atPause = [&] { other.Unlock(c.offset, c.length); };
        EXPECT_TRUE(c.operation(file));
        EXPECT_EQ(clock.pauses.size(), 1u);  // refused once, then let in
    }
}

TEST_F(CatalogueLockTest, GoToWaitsForTheRecordCountAWhileThenGivesUp) {
    auto helper = Hold(16, 1);
    clock.atPause = [&] { EXPECT_EQ(Release(*helper), 0); };
    EXPECT_TRUE(file.GoTo(3));
    EXPECT_EQ(clock.pauses.size(), 1u);
    EXPECT_EQ(file.CurrentRecordNumber(), 3);

    helper = Hold(16, 1);
    clock.pauses.clear();
    EXPECT_FALSE(file.GoTo(5));
    clock.ExpectGaveUpAt(CatalogueFile::kDefaultLockPatienceMs);
    EXPECT_EQ(file.CurrentRecordNumber(), 3);
    EXPECT_EQ(Release(*helper), 0);
}

#ifdef _WIN32  // Linux lets anyone delete an open file
TEST_F(CatalogueLockTest, AnotherProcessCannotDeleteTheOpenFile) {
    EXPECT_NE(Helper("delete|" + path).Wait(), 0);
    file.Close();
    EXPECT_EQ(Helper("delete|" + path).Wait(), 0);
}
#endif

}  // namespace
