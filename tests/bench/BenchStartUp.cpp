// The start-up while the maker's server accepts the configuration request and
// never answers: how long after the window is created its first paint and its
// first handled click come (a press on 广告位1 sent once it has painted), and
// when the start-up completes after the request's timeout.
//
//   bench_startup [ROUNDS] [TIMEOUT-MS]
// Prints each round and the medians. Runs under Wine (scripts/bench.sh).
#include <winsock2.h>

#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/Http.h"
#include "platform/Paths.h"
#include "win32/StartUpWindow.h"

namespace {

// A listener that the system completes connections for and that never
// accepts them: a server that never answers.
int SilentPort(SOCKET& listener) {
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    const int timeoutMs = argc > 2 ? std::max(100, _wtoi(argv[2])) : 2000;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
    SOCKET listener = INVALID_SOCKET;
    const int port = SilentPort(listener);
    if (!port) {
        std::fprintf(stderr, "bench_startup: no loopback listener\n");
        return 1;
    }
    const HttpTimeouts timeouts{10000, timeoutMs};
    // An empty program folder: the catalogue step finds no sj.edb.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "skinhelper-bench-startup";
    std::filesystem::create_directories(folder);
    const ProgramPlace place = {platform::PathText(folder), "127.0.0.1:" + std::to_string(port), "", "205179"};

    std::printf("start-up with a maker's server that never answers (request timeout %d ms), ms after window creation\n",
                timeoutMs);
    std::vector<double> paints, clicks, completes;
    for (int round = 1; round <= rounds; ++round) {
        const startup::Times t = startup::Run(place, timeouts, timeoutMs * 4 + 10000);
        std::printf("round %d: first paint %8.1f  first handled click %8.1f  start-up complete %8.1f%s\n", round,
                    t.paintMs, t.clickMs, t.completeMs, t.clickedWhileWaiting ? "" : "  (click after the request!)");
        paints.push_back(t.paintMs);
        clicks.push_back(t.clickMs);
        completes.push_back(t.completeMs);
    }
    std::printf("median:  first paint %8.1f  first handled click %8.1f  start-up complete %8.1f\n", Median(paints),
                Median(clicks), Median(completes));
    closesocket(listener);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Gdiplus::GdiplusShutdown(gdiplus);
    WSACleanup();
    return 0;
}
