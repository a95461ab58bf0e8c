// What a failed file call's system error means to the user: the reason
// beside a failure names the real cause, not the step that met it.
#pragma once

namespace platform {

enum class FileError { Other, AccessDenied, DiskFull };

// From the code LastSystemError gave (errno, GetLastError).
FileError ClassifyFileError(unsigned long systemError);
// The system's code for a kind, and setting it as the thread's last error:
// for the fail points that stand in for a full disk or a folder the user
// cannot write.
unsigned long SystemErrorOf(FileError error);
void SetLastSystemError(unsigned long systemError);

}  // namespace platform
