/*
 * Passes a plain socket's calls straight through as a ByteStream, and gives TLS code a wait
 * bounded by a deadline and the user's wording for a refusal. The stream keeps only a reference,
 * so destroying it leaves the socket open.
 */
#include "platform/ByteStream.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace platform {

namespace {

class SocketStream : public ByteStream {
public:
    explicit SocketStream(Socket& socket) : socket_(socket) {}
    SocketWait WaitReadable(int timeoutMs) override { return socket_.WaitReadable(timeoutMs); }
    SocketWait WaitWritable(int timeoutMs) override { return socket_.WaitWritable(timeoutMs); }
    long Send(const void* data, std::size_t size) override { return socket_.Send(data, size); }
    long Receive(void* data, std::size_t size) override { return socket_.Receive(data, size); }

private:
    Socket& socket_;
};

}  // namespace

std::unique_ptr<ByteStream> PlainStream(Socket& socket) {
    return std::make_unique<SocketStream>(socket);
}

SocketWait WaitBefore(Socket& socket, bool readable, std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* stop) {
    constexpr long long kSliceMs = 50;
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The time left is worked out anew each round, and less than a whole millisecond counts as
        // none. A deadline already past gives TimedOut without asking the socket, even if it is
        // ready.
        if (left <= 0 || (stop && *stop)) return SocketWait::TimedOut;
        // With a stop flag, 120 ms left are waited as about 50, 50 and 20; without one, a single
        // wait takes all of it.
        const int wait = static_cast<int>(stop ? std::min(left, kSliceMs) : left);
        const SocketWait ready = readable ? socket.WaitReadable(wait) : socket.WaitWritable(wait);
        if (ready != SocketWait::TimedOut) return ready;
    }
}

Text DescribeTlsFailure(TlsFailure failure) {
    switch (failure) {
        case TlsFailure::None:
            return Text();
        case TlsFailure::UntrustedIssuer:
            return Gbk("证书不受信任");
        case TlsFailure::WrongName:
            return Gbk("证书与网站名称不符");
        case TlsFailure::Expired:
            return Gbk("证书已过期");
        case TlsFailure::Revoked:
            return Gbk("证书已被吊销");
        case TlsFailure::WrongUsage:
            return Gbk("证书用途不符");
        case TlsFailure::Handshake:
            // Has no wording of its own: it takes the general text after the switch.
            break;
    }
    return Gbk("安全连接失败");
}

}  // namespace platform
