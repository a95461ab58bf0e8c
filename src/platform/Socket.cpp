#include "platform/Socket.h"

namespace platform {

bool Socket::SendAll(const void* data, std::size_t size, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long n = Send(p, size);
        if (n == kSocketWouldBlock) {
            if (WaitWritable(timeoutMs) != SocketWait::Ready) return false;
            continue;
        }
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace platform
