/*
 * Maps system error codes to FileError kinds and back through one table; an unlisted code becomes
 * Other, an unlisted kind gives kOtherFileErrorCode.
 */
#include "platform/FileError.h"

#include "platform/FileErrorCodes.h"

namespace platform {

FileError ClassifyFileError(unsigned long systemError) {
    for (const FileErrorCode& known : kFileErrorCodes)
        if (known.code == systemError) return known.kind;
    return FileError::Other;
}

unsigned long SystemErrorOf(FileError error) {
    for (const FileErrorCode& known : kFileErrorCodes)
        if (known.kind == error) return known.code;
    return kOtherFileErrorCode;
}

}  // namespace platform
