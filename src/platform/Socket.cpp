/*
 * Client and listening TCP sockets over one owned handle, IPv4 only. A client calls StartConnect,
 * then WaitConnected, and then sends and receives, waiting whenever a call would block. A server
 * calls Listen and then Accept, which hands out each connection as a Socket of its own. Without a
 * handle the waits, Send and Receive report failure at once.
 */
#include "platform/Socket.h"

// The resolver and the byte-order calls have one form on both systems; only
// their headers differ.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#endif

#include <string>

#include "platform/SocketCalls.h"

namespace platform {

namespace calls = socket_calls;

namespace {

// The first IPv4 address of `host` (host names of addresses are ASCII; the A
// form of the resolver suffices).
bool Resolve(const Text& host, int port, sockaddr_in& address) {
    addrinfo hints{};
    // Restricting the answer to IPv4 is what lets ai_addr be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    // Copied out, because freeaddrinfo releases the memory that `found` points into.
    address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    return true;
}

}  // namespace

bool Socket::IsOpen() const {
    return static_cast<bool>(handle_);
}

void Socket::Close() {
    handle_.Reset();
}

// Whenever this returns false the socket is closed, and an earlier connection is gone as well.
bool Socket::StartConnect(const Text& host, int port) {
    Close();
    if (!StartSockets()) return false;
    sockaddr_in to{};
    if (!Resolve(host, port, to)) return false;
    handle_.Reset(calls::OpenTcp());
    if (!handle_) return false;
    calls::SetNoDelay(handle_.Get());
    // Must come before the connect, which would otherwise block here instead of leaving the wait
    // to WaitConnected.
    calls::SetNonBlocking(handle_.Get(), true);
    if (!calls::StartConnect(handle_.Get(), to)) {
        Close();
        return false;
    }
    return true;
}

SocketWait Socket::WaitConnected(int timeoutMs) {
    if (!handle_) return SocketWait::Failed;
    const SocketWait wait = calls::Wait(handle_.Get(), calls::Event::Connected, timeoutMs);
    if (wait != SocketWait::Ready) return wait;
    // A refused connect ends the wait too, so Ready alone proves nothing until the outcome has
    // been asked for.
    return calls::Connected(handle_.Get()) ? SocketWait::Ready : SocketWait::Failed;
}

SocketWait Socket::WaitReadable(int timeoutMs) {
    if (!handle_) return SocketWait::Failed;
    return calls::Wait(handle_.Get(), calls::Event::Readable, timeoutMs);
}

SocketWait Socket::WaitWritable(int timeoutMs) {
    if (!handle_) return SocketWait::Failed;
    return calls::Wait(handle_.Get(), calls::Event::Writable, timeoutMs);
}

long Socket::Send(const void* data, std::size_t size) {
    if (!handle_) return kSocketFailed;
    return calls::Send(handle_.Get(), data, size);
}

long Socket::Receive(void* data, std::size_t size) {
    if (!handle_) return kSocketFailed;
    return calls::Receive(handle_.Get(), data, size);
}

bool Socket::SendAll(const void* data, std::size_t size, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long n = Send(p, size);
        if (n == kSocketWouldBlock) {
            // The timeout starts anew at each wait: with 1000 ms, three waits can take nearly 3
            // seconds in all.
            if (WaitWritable(timeoutMs) != SocketWait::Ready) return false;
            continue;
        }
        // Part of the data may already have gone out by now, so the caller cannot simply send it
        // all again.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Socket::Listen(int port) {
    Close();
    if (!StartSockets()) return false;
    handle_.Reset(calls::OpenTcp());
    if (!handle_) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    // Loopback only: other machines cannot connect. Address and port are both stored in network
    // byte order.
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!calls::BindAndListen(handle_.Get(), at)) {
        Close();
        return false;
    }
    return true;
}

// After Listen(0) this tells which port the system chose; 0 means failure.
int Socket::LocalPort() const {
    sockaddr_in address{};
    if (!handle_ || !calls::LocalAddress(handle_.Get(), address)) return 0;
    return ntohs(address.sin_port);
}

Socket Socket::Accept() {
    if (!handle_) return Socket();
    const std::intptr_t accepted = calls::Accept(handle_.Get());
    if (accepted == -1) return Socket();
    // An accepted socket may inherit the listener's mode; the server side wants blocking.
    calls::SetNonBlocking(accepted, false);
    calls::SetNoDelay(accepted);
    // The new Socket owns the accepted handle, while the listener keeps its own and can accept
    // again.
    return Socket(accepted);
}

void Socket::Shutdown() {
    if (handle_) calls::Shutdown(handle_.Get());
}

}  // namespace platform
