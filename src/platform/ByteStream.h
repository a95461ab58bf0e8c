// The bytes of one client connection: the plain socket, or TLS over it. TLS
// comes from the system: Schannel through SSPI on Windows, OpenSSL on Linux.
// The server's name is sent (SNI) and its certificate is checked against the
// system's trusted roots and that name; there is no way to turn the check
// off. A stream has the socket's non-blocking meanings, so a connection waits
// and reads the same way whichever it has.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "base/Text.h"
#include "platform/Socket.h"

namespace platform {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Ready at once when received bytes are waiting to be read.
    virtual SocketWait WaitReadable(int timeoutMs) = 0;
    virtual SocketWait WaitWritable(int timeoutMs) = 0;
    // As Socket::Send and Socket::Receive: a byte count, kSocketClosed,
    // kSocketWouldBlock or kSocketFailed.
    virtual long Send(const void* data, std::size_t size) = 0;
    virtual long Receive(void* data, std::size_t size) = 0;
};

// Why a TLS connection was refused.
enum class TlsFailure {
    None,
    Handshake,        // no common protocol, a broken or cut handshake, a timeout
    UntrustedIssuer,  // self-signed, an unknown authority, a chain that does not reach a trusted root
    WrongName,        // the certificate does not name the host
    Expired,          // or not yet valid
    Revoked,
    WrongUsage,  // made for another purpose (client authentication only, say), not for a server
};

// The connected socket `socket` itself; it must outlive the stream.
std::unique_ptr<ByteStream> PlainStream(Socket& socket);
// TLS over the connected socket `socket` (which must outlive the stream) to
// the server `host`: the handshake and the certificate's check, within
// `timeoutMs`. Null when refused, with the reason in `failure`. Setting
// `*stop` ends a handshake that waits within ~50 ms (a Handshake failure).
std::unique_ptr<ByteStream> StartTls(Socket& socket, const Text& host, int timeoutMs, TlsFailure& failure,
                                     const std::atomic<bool>* stop = nullptr);

// For the TLS implementations: waits for `socket` until `deadline`, in
// slices that see `*stop` (TimedOut once it is set).
SocketWait WaitBefore(Socket& socket, bool readable, std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* stop);

// The reason in Chinese, for the user ("证书不受信任"...).
Text DescribeTlsFailure(TlsFailure failure);

}  // namespace platform
