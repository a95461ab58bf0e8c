// For the twins of FileError.cpp: each system's codes of the kinds of
// FileError, the first of each kind being the one SystemErrorOf gives.
#pragma once

#include "platform/FileError.h"

namespace platform {

struct FileErrorCode {
    unsigned long code;
    FileError kind;
};
extern const FileErrorCode kFileErrorCodes[5];
// What SystemErrorOf gives for Other.
extern const unsigned long kOtherFileErrorCode;

}  // namespace platform
