// trusted-run: the test authority trusted through the current user's Root
// store of this Wine prefix, for programs that cannot hold it themselves.
//   trusted-run CA.pem PROGRAM [ARGUMENTS...]  while PROGRAM runs; its status
//   trusted-run --add CA.pem | --remove CA.pem  until told otherwise
// Paths are Windows paths ("Z:/..." under Wine).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "trust/TrustedTestRoot.h"

namespace {

std::string Narrow(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    return text;
}

// One argument quoted so that the program's own parsing gives it back whole.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

int Run(const std::string& authority, wchar_t** arguments, int count) {
    TrustedTestRoot root(authority);
    if (!root.Trusted()) {
        std::fprintf(stderr, "trusted-run: cannot trust %s\n", authority.c_str());
        return 125;
    }
    std::wstring line;
    for (int i = 0; i < count; ++i) line += (i ? L" " : L"") + Quoted(arguments[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "trusted-run: cannot start %s (error %lu)\n", Narrow(arguments[0]).c_str(),
                     GetLastError());
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 3) {
        std::fprintf(stderr, "usage: trusted-run CA.pem PROGRAM [ARGUMENTS...] | --add CA.pem | --remove CA.pem\n");
        return 2;
    }
    const std::wstring first = arguments[1];
    const std::string authority = Narrow(first == L"--add" || first == L"--remove" ? arguments[2] : arguments[1]);
    int status = 0;
    if (first == L"--add" && count == 3)
        status = TrustedTestRoot::Add(authority) ? 0 : 1;
    else if (first == L"--remove" && count == 3)
        status = TrustedTestRoot::Remove(authority) ? 0 : 1;
    else
        status = Run(authority, arguments + 2, count - 2);
    LocalFree(arguments);
    return status;
}
