// The settings record of one download and the callbacks through which the
// downloader reports. One record is made at start-up and reused: a caller
// overwrites the fields it needs and hands it to Downloader::AddTask, which
// copies it.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Text.h"
#include "net/DownloadFailure.h"

// Event codes handed to `eventCallback` as its first argument.
enum DownloadEventCode : std::int32_t {
    kSizeKnown = 3,           // arg2 task, arg3 total length, arg4 save path (const char*)
    kTaskEnded = 4,           // arg2 task, arg3 length (bytes done when stopped), arg4 1 when complete
    kDestinationExists = 18,  // arg2 size of the existing file, arg3 total length, arg4 0
};

// Answers to kDestinationExists.
enum DestinationAnswer : std::int32_t {
    kSaveUnderCounterName = 0,  // "name(1).ext" .. "name(99).ext"
    kAbandonTask = 1,
    kCallbackRenamed = 2,  // the callback called Downloader::RenameTask
};

// (code, arg2, arg3, arg4, task handle) -> answer. Handles are pointer-sized
// and lengths 64-bit, so addresses and large files fit a 64-bit program.
using DownloadEventCallback = std::function<std::int32_t(std::int32_t code, std::intptr_t arg2, std::int64_t arg3,
                                                         std::intptr_t arg4, std::intptr_t task)>;
// Status lines come from the connection threads, possibly several at once.
using DownloadStatusCallback = std::function<void(const Text& line)>;
// Each failure the task meets, typed, just before its status line; the last
// one before the end is the task's reason.
using DownloadFailureCallback = std::function<void(const DownloadFailure& failure)>;

constexpr std::int32_t kTransferDownload = 0x1000;
constexpr std::int32_t kConnectionBufferSize = 20480;

struct DownloadTask {
    std::int32_t flags = 1;
    Text url;       // "http[s]://host[:port]/path"; "ftp://..." is accepted and fails
    Text savePath;  // ending in "\": the downloader picks the file name
    Text ftpUser = "anonymous";
    Text ftpPassword = "anonymous@example.com";
    std::int32_t connections = 1;
    std::int32_t bandwidthLimit = 0;  // bytes per second for the whole task, 0 = unlimited
    std::int32_t connectTimeout = 20000;
    std::int32_t sendTimeout = 20000;
    std::int32_t receiveTimeout = 20000;
    std::int32_t stopWait = 1000;
    std::int32_t receiveChunk = kConnectionBufferSize;
    std::int32_t sendChunk = 1024;
    DownloadStatusCallback statusCallback;
    DownloadFailureCallback failureCallback;
    DownloadEventCallback eventCallback;
    Text uploadAltName;
    std::int32_t ftpTransferType = 1;
    Text imageTypeExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";
    Text proxy;    // "host[:port]", empty = direct
    Text referer;  // empty = the address cut before its last "/"
    // The largest length accepted from the first response, 0 = any: a task
    // announcing more ends, incomplete, before its file is created.
    std::int64_t maxLength = 0;
};

// The task of one archive or catalogue as the program and the CLI download
// it: `connections` connections into the file `savePath`, timeouts short
// enough for a player who waits, and files longer than `maxLength` refused.
DownloadTask FileDownloadTask(const Text& url, const Text& savePath, int connections, std::int64_t maxLength);
