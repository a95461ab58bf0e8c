/*
 * Pairs Win32 error codes with FileError values, several codes to one value, so a value alone does
 * not tell which code it came from; SetLastSystemError sets the calling thread's last error.
 */
#include "platform/FileError.h"

#include <windows.h>

#include "platform/FileErrorCodes.h"

namespace platform {

const FileErrorCode kFileErrorCodes[5] = {
    {ERROR_ACCESS_DENIED, FileError::AccessDenied},         {ERROR_WRITE_PROTECT, FileError::AccessDenied},
    {ERROR_NETWORK_ACCESS_DENIED, FileError::AccessDenied}, {ERROR_DISK_FULL, FileError::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileError::DiskFull},
};
const unsigned long kOtherFileErrorCode = ERROR_GEN_FAILURE;

void SetLastSystemError(unsigned long systemError) {
    SetLastError(static_cast<DWORD>(systemError));
}

}  // namespace platform
