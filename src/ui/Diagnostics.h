// The menu's "诊断信息": the report of the program's state, shown at once;
// the listed archives are checked on a worker, and the window's text is
// replaced when their verdicts come.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {

class Window;

// The checking workers of one window, owned: the shutdown joins them (no
// thread may outlive it), and each opening joins those that have ended.
class DiagnosticsChecks {
public:
    // Each opening's number: verdicts of an earlier one are not shown.
    int NextRound() { return ++round_; }
    bool IsLatest(int round) const { return round == round_; }
    // Runs `check` on a worker of its own.
    template <typename Check>
    void Run(Check check);
    void Join();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    std::atomic<int> round_{0};
    std::mutex mutex_;
    std::list<Worker> workers_;
};

template <typename Check>
void DiagnosticsChecks::Run(Check check) {
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.remove_if([](Worker& worker) {
        if (!*worker.ended) return false;
        worker.thread.join();
        return true;
    });
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([check = std::move(check), ended = worker.ended]() mutable {
        check();
        *ended = true;
    });
}

// Menu item 2.
void ShowDiagnostics(Window& w);

}  // namespace ui
