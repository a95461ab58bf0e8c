/*
 * Starts from DownloadTask's defaults, cuts the connect and send timeouts from 20000 to 5000 and
 * receive to 10000, and leaves callbacks, proxy and referer empty.
 */
#include "net/DownloadTask.h"

DownloadTask FileDownloadTask(const Text& url, const Text& savePath, int connections, std::int64_t maxLength) {
    DownloadTask task;
    task.flags = kTransferDownload;
    task.url = url;
    task.savePath = savePath;
    task.connections = connections;
    task.stopWait = 1000;
    task.connectTimeout = 5000;
    task.sendTimeout = 5000;
    task.receiveTimeout = 10000;
    task.receiveChunk = 10240;
    task.maxLength = maxLength;
    return task;
}
