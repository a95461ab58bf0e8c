// Throughput of the downloader on loopback: a 64 MiB file over 1 and 5
// connections from the test file server, written to a temporary folder.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <random>

#include "net/Downloader.h"
#include "support/RawHttpServer.h"
#include "support/TempFolder.h"

namespace {

constexpr std::size_t kFileSize = 64u * 1024 * 1024;

// Made once and shared by both connection counts. The fixed seed gives the same bytes on every
// run, and the first call comes before the timed loop.
const std::string& Body() {
    static const std::string body = [] {
        std::mt19937 random(42);
        std::string bytes(kFileSize, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        return bytes;
    }();
    return body;
}

void BM_LoopbackDownload(benchmark::State& state) {
    testsupport::RawHttpServer server;
    if (!server.Start()) {
        state.SkipWithError("no loopback server");
        return;
    }
    server.Set("/big.bin", testsupport::FileResource(Body()));
    // Kept across iterations, so a single failed download marks the whole benchmark as failed.
    bool complete = true;
    for (auto _ : state) {
        TempFolder folder;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        DownloadTask task;
        task.url = server.Url("/big.bin");
        task.savePath = folder.File("big.bin");
        task.connections = static_cast<int>(state.range(0));
        task.receiveChunk = 10240;  // what the program asks for
        // Captures this iteration's locals by reference. The downloader is declared after them and
        // so destroyed first, while the mutex, the condition and `done` still exist.
        task.eventCallback = [&](std::int32_t code, std::intptr_t, std::int64_t, std::intptr_t arg4, std::intptr_t) {
            if (code == kTaskEnded) {
                std::lock_guard<std::mutex> lock(mutex);
                complete = complete && arg4 == 1;
                done = true;
                // Notified under the lock, so the waiting thread cannot go on and destroy `ended`
                // during the call.
                ended.notify_all();
            }
            return 0;
        };
        Downloader downloader;
        if (!downloader.AddTask(task)) {
            state.SkipWithError("task refused");
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a task that ended before the wait began.
        ended.wait(lock, [&] { return done; });
    }
    if (!complete) state.SkipWithError("a download ended incomplete");
    // Three iterations of 67,108,864 bytes count as 201,326,592.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

// Wall-clock time is used because this thread mostly sleeps while the transfer runs; its CPU time
// would make the throughput look far too high.
BENCHMARK(BM_LoopbackDownload)->Arg(1)->Arg(5)->ArgName("connections")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3);

}  // namespace
