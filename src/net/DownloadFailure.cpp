#include "net/DownloadFailure.h"

#include "platform/CodePage.h"

namespace {

bool StartsWith(const Text& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

void DownloadFailureReason::See(const Text& line) {
    if (StartsWith(line, "HTTP status "))
        reason_ = Gbk("服务器返回 ") + line.substr(12);
    else if (StartsWith(line, "proxy status "))
        reason_ = Gbk("代理服务器返回 ") + line.substr(13);
    else if (line == "no length")
        reason_ = Gbk("服务器未告知文件大小");
    else if (StartsWith(line, "too large"))
        reason_ = Gbk("文件过大");
    else if (StartsWith(line, "not enough free space"))
        reason_ = Gbk("磁盘空间不足");
    else if (line == "timed out" || StartsWith(line, "no data for"))
        reason_ = Gbk("连接超时");
    else if (line == "connection cut")
        reason_ = Gbk("连接中断");
    else if (line == "cannot connect")
        reason_ = Gbk("无法连接服务器");
    else if (StartsWith(line, "cannot write"))
        reason_ = Gbk("无法写入文件");
    else if (StartsWith(line, "insecure redirect"))
        reason_ = Gbk("不安全的跳转");
    else if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0x80)
        reason_ = line;  // already the user's words (a refused certificate)
}
