// Why a download failed, as the downloader found it: a kind with its detail
// (the HTTP status, the refused certificate's reason, the system's error).
// The reason shown to the user is made from it; the log line beside it is
// written for the log only.
#pragma once

#include "base/Text.h"
#include "platform/ByteStream.h"

enum class DownloadFailureKind {
    None,
    HttpStatus,        // the server answered `status`
    ProxyStatus,       // the proxy answered `status` to CONNECT
    NoLength,          // the first answer did not tell the file's length
    TooLarge,          // longer than the task accepts
    DiskFull,          // longer than the free space of the target's volume
    TimedOut,          // no answer in time, or no data for the stall limit
    ConnectionCut,
    CannotConnect,
    CannotWrite,       // the file could not be created or written (`systemError`)
    InsecureRedirect,  // from https to plain http
    Certificate,       // refused for `certificate`
};

struct DownloadFailure {
    DownloadFailureKind kind = DownloadFailureKind::None;
    int status = 0;  // HttpStatus, ProxyStatus
    platform::TlsFailure certificate = platform::TlsFailure::None;
    unsigned long systemError = 0;  // CannotWrite
};

// The reason in Chinese ("服务器返回 404", "连接超时"...); empty for None.
Text DownloadFailureText(const DownloadFailure& failure);

// How a download ended, handed to whoever started it.
struct DownloadEnd {
    // The file the bytes went to; empty when that file is another
    // download's, which the receiver must leave alone.
    Text downloaded;
    // Every byte of the announced length arrived and was written.
    bool complete = false;
    // Why an incomplete one failed: the last failure the task met; None
    // when nothing told (a cancel, say).
    DownloadFailure failure;
};
