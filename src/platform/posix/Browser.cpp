/*
 * Opens an address in the user's browser through xdg-open, once BrowserAddress has returned
 * something for it.
 */
#include "platform/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include "base/Url.h"
#include "platform/CodePage.h"

extern char** environ;

bool OpenInBrowser(const Text& address) {
    const Text checked = BrowserAddress(address);
    if (checked.empty()) return false;
    // No shell: the address is one argument of xdg-open, whatever it holds.
    const std::string utf8 = platform::Cp936ToUtf8(checked);
    char program[] = "xdg-open";
    std::string argument = utf8;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // Reaps the child so that no zombie stays; this blocks until xdg-open ends, whose exit status
    // is ignored.
    waitpid(pid, &status, 0);
    return true;
}
