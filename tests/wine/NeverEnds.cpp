// A stand-in for a test program that hangs, for wine-run's own test:
//   never-ends.exe passed   prints GoogleTest's closing line, then never ends
//   never-ends.exe silent   prints a line of a test still running, never ends
// The waiting happens on a second thread too, so the dump has two threads.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);

DWORD WINAPI WaitsOnAWorker(void*) {
    WaitForSingleObject(never, INFINITE);
    return 0;
}

// Not inlined: the dump must show this frame by name.
__attribute__((noinline)) void HangsAfterItsLastLine() {
    WaitForSingleObject(never, INFINITE);
}

}  // namespace

int main(int argc, char** argv) {
    const bool passed = argc > 1 && std::strcmp(argv[1], "passed") == 0;
    CloseHandle(CreateThread(nullptr, 0, WaitsOnAWorker, nullptr, 0, nullptr));
    std::printf("[ RUN      ] Stand.In\n");
    if (passed) std::printf("[       OK ] Stand.In (0 ms)\n[==========] 1 test ran.\n[  PASSED  ] 1 test.\n");
    std::fflush(stdout);
    HangsAfterItsLastLine();
    return 0;
}
