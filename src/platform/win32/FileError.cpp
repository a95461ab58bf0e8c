#include "platform/FileError.h"

#include <windows.h>

namespace platform {

FileError ClassifyFileError(unsigned long systemError) {
    switch (systemError) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
            return FileError::AccessDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileError::DiskFull;
        default:
            return FileError::Other;
    }
}

unsigned long SystemErrorOf(FileError error) {
    switch (error) {
        case FileError::AccessDenied:
            return ERROR_ACCESS_DENIED;
        case FileError::DiskFull:
            return ERROR_DISK_FULL;
        case FileError::Other:
            break;
    }
    return ERROR_GEN_FAILURE;
}

void SetLastSystemError(unsigned long systemError) {
    SetLastError(static_cast<DWORD>(systemError));
}

}  // namespace platform
