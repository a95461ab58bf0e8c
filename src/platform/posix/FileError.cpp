/*
 * The errno side of the program's file errors.
 */
#include "platform/FileError.h"

#include <cerrno>

#include "platform/FileErrorCodes.h"

namespace platform {

// A read-only file system counts as denied access, an exhausted quota as a full disk.
const FileErrorCode kFileErrorCodes[5] = {
    {EACCES, FileError::AccessDenied}, {EPERM, FileError::AccessDenied}, {EROFS, FileError::AccessDenied},
    {ENOSPC, FileError::DiskFull},     {EDQUOT, FileError::DiskFull},
};
const unsigned long kOtherFileErrorCode = EIO;

void SetLastSystemError(unsigned long systemError) {
    errno = static_cast<int>(systemError);
}

}  // namespace platform
