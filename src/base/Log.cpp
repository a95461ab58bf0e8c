/*
 * Builds each log line under one mutex, keeps the newest in a deque and passes each on to the
 * sink. The sink runs while the lock is held, which keeps its lines in order but means that it
 * must not call back into this log: the mutex is not recursive, and the thread would wait on
 * itself. A slow sink likewise holds up other threads that log.
 */
#include "base/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kKeptLines = 200;

struct LogState {
    std::mutex mutex;
    std::deque<Text> recent;
    LogSink sink;
    // Threads' names by id. Not thread-local: Windows runs thread-local
    // destructors under the loader lock, where a thread's end can deadlock.
    std::map<std::thread::id, std::string> names;
    int unnamed = 0;
};

LogState& State() {
    // One log per process, reached from every layer and thread; it lives past
    // static destruction: late threads may still log.
    static LogState* state = new LogState;
    return *state;
}

// The calling thread's name; the state's lock is held.
const std::string& ThreadLabel(LogState& state) {
    std::string& name = state.names[std::this_thread::get_id()];
    // An empty name marks a thread seen for the first time or one whose name was cleared; the
    // first such thread becomes "t1", the next "t2".
    if (name.empty()) name = "t" + std::to_string(++state.unnamed);
    return name;
}

std::string LocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The broken-down time has no fraction of a second, so it comes from the same `now`: 1234567
    // ms since the epoch leaves 567.
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return text;
}

}  // namespace

void Log(const char* subsystem, const Text& message) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // One line whatever the message holds, and nothing a terminal would obey.
    const Text line = LocalTime() + " [" + ThreadLabel(state) + "] " + subsystem + ": " + EscapeControlBytes(message);
    state.recent.push_back(line);
    if (state.recent.size() > kKeptLines) state.recent.pop_front();
    if (state.sink) state.sink(line);
}

std::vector<Text> RecentLogLines(std::size_t count) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // With 200 lines kept and a `count` of 50, copying starts at index 150. A `count` above the
    // size must give 0, as the unsigned subtraction would wrap.
    const std::size_t first = state.recent.size() > count ? state.recent.size() - count : 0;
    return std::vector<Text>(state.recent.begin() + static_cast<std::ptrdiff_t>(first), state.recent.end());
}

void SetLogSink(LogSink sink) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = std::move(sink);
}

void SetLogThreadName(const char* name) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.names[std::this_thread::get_id()] = name ? name : "";
}

Text EscapeControlBytes(const Text& text) {
    static const char kHex[] = "0123456789ABCDEF";
    Text shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if (second >= 0x40 && second <= 0xFE && second != 0x7F) {
                // `i++` passes the lead byte's index, and the loop's own step then skips the
                // second byte. A 0x81 before 0x1B does not get here: it is written as "\x81", and
                // 0x1B is then examined by itself.
                shown.append(text, i++, 2);
                continue;
            }
        }
        if ((c >= 0x20 && c < 0x7F) || c == 0x80) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
        }
    }
    return shown;
}
