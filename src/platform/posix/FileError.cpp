#include "platform/FileError.h"

#include <cerrno>

namespace platform {

FileError ClassifyFileError(unsigned long systemError) {
    switch (static_cast<int>(systemError)) {
        case EACCES:
        case EPERM:
        case EROFS:
            return FileError::AccessDenied;
        case ENOSPC:
        case EDQUOT:
            return FileError::DiskFull;
        default:
            return FileError::Other;
    }
}

unsigned long SystemErrorOf(FileError error) {
    switch (error) {
        case FileError::AccessDenied:
            return EACCES;
        case FileError::DiskFull:
            return ENOSPC;
        case FileError::Other:
            break;
    }
    return EIO;
}

void SetLastSystemError(unsigned long systemError) {
    errno = static_cast<int>(systemError);
}

}  // namespace platform
