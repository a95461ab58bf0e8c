/*
 * Turns a typed download failure into the Chinese sentence shown to the user, with one switch over
 * the kind that appends the status number where there is one and leaves a refused certificate's
 * wording to the platform layer.
 */
#include "net/DownloadFailure.h"

#include "platform/CodePage.h"

Text DownloadFailureText(const DownloadFailure& failure) {
    switch (failure.kind) {
        case DownloadFailureKind::None:
            return Text();
        case DownloadFailureKind::HttpStatus:
            return Gbk("服务器返回 ") + std::to_string(failure.status);
        case DownloadFailureKind::ProxyStatus:
            return Gbk("代理服务器返回 ") + std::to_string(failure.status);
        case DownloadFailureKind::NoLength:
            return Gbk("服务器未告知文件大小");
        case DownloadFailureKind::TooLarge:
            return Gbk("文件过大");
        case DownloadFailureKind::DiskFull:
            return Gbk("磁盘空间不足");
        case DownloadFailureKind::TimedOut:
            return Gbk("连接超时");
        case DownloadFailureKind::ConnectionCut:
            return Gbk("连接中断");
        case DownloadFailureKind::CannotConnect:
            return Gbk("无法连接服务器");
        case DownloadFailureKind::CannotWrite:
            return Gbk("无法写入文件");
        case DownloadFailureKind::InsecureRedirect:
            return Gbk("不安全的跳转");
        case DownloadFailureKind::Certificate:
            return platform::DescribeTlsFailure(failure.certificate);
    }
    // Reached only by a value outside the enumeration. With no default in the switch, a compiler
    // that checks enum switches can point out a new kind that has no text yet.
    return Text();
}
