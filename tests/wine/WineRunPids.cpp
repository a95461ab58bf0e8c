// Prints the Windows process ids of the programs that one run of wine-run
// started: those whose environment holds the exact entry given, one decimal
// id a line. Wine gives a program a Windows id of its own that nothing on the
// Linux side shows, and winedbg attaches by that id; an entry the wrapper
// adds to the environment marks its program and the program's children.
//   wine-run-pids.exe NAME=VALUE
#include <windows.h>
#include <winternl.h>

#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Offsets in the 64-bit PEB and process parameters; winternl.h keeps both
// fields among its reserved ones.
constexpr SIZE_T kProcessParametersInPeb = 0x20;
constexpr SIZE_T kEnvironmentInParameters = 0x80;
constexpr SIZE_T kMostEnvironment = 1 << 20;

template <typename T>
bool ReadAt(HANDLE process, const void* address, T& value) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, &value, sizeof value, &read) && read == sizeof value;
}

// The process's environment block, up to its closing empty entry.
std::wstring EnvironmentOf(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return std::wstring();
    std::wstring block;
    PROCESS_BASIC_INFORMATION basic = {};
    const char* parameters = nullptr;
    const wchar_t* environment = nullptr;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadAt(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + kProcessParametersInPeb, parameters) &&
        parameters && ReadAt(process, parameters + kEnvironmentInParameters, environment) && environment) {
        // Read a page at a time: the block's end is found, not known.
        std::vector<wchar_t> page(2048);
        while (block.size() < kMostEnvironment) {
            SIZE_T read = 0;
            if (!ReadProcessMemory(process, environment + block.size(), page.data(), page.size() * sizeof(wchar_t),
                                   &read) ||
                read == 0)
                break;
            block.append(page.data(), read / sizeof(wchar_t));
            if (block.find(std::wstring(L"\0\0", 2)) != std::wstring::npos) break;
        }
    }
    CloseHandle(process);
    return block;
}

bool HoldsEntry(const std::wstring& block, const std::wstring& entry) {
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find(L'\0', at);
        const std::size_t length = (end == std::wstring::npos ? block.size() : end) - at;
        if (length == 0) return false;
        if (block.compare(at, length, entry) == 0) return true;
        at += length + 1;
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine-run-pids NAME=VALUE\n");
        return 2;
    }
    const std::wstring entry = argv[1];
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW(snapshot, &process); more; more = Process32NextW(snapshot, &process)) {
        if (process.th32ProcessID == GetCurrentProcessId()) continue;
        if (HoldsEntry(EnvironmentOf(process.th32ProcessID), entry)) std::printf("%lu\n", process.th32ProcessID);
    }
    CloseHandle(snapshot);
    return 0;
}
