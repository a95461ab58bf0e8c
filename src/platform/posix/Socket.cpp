#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <cstring>
#include <string>

namespace platform {

namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool SetNonBlocking(int fd, bool on) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

SocketWait Poll(int fd, short events, int timeoutMs) {
    if (fd < 0) return SocketWait::Failed;
    pollfd entry{fd, events, 0};
    for (;;) {
        const int n = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SocketWait::Failed;
        if (n == 0) return SocketWait::TimedOut;
        // A hang-up still lets the reader collect what remains and then the close.
        if ((entry.revents & events) || (entry.revents & POLLHUP)) return SocketWait::Ready;
        return SocketWait::Failed;
    }
}

}  // namespace

bool StartSockets() {
    return true;
}

void CloseNativeSocket(std::intptr_t handle) {
    ::close(Fd(handle));
}

bool Socket::IsOpen() const {
    return static_cast<bool>(handle_);
}

void Socket::Close() {
    handle_.Reset();
}

bool Socket::StartConnect(const Text& host, int port) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::freeaddrinfo(found);
        return false;
    }
    handle_.Reset(fd);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SetNonBlocking(fd, true);
    const int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (rc != 0 && errno != EINPROGRESS) {
        Close();
        return false;
    }
    return true;
}

SocketWait Socket::WaitConnected(int timeoutMs) {
    const SocketWait wait = Poll(Fd(handle_.Get()), POLLOUT, timeoutMs);
    if (wait != SocketWait::Ready) return wait;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(Fd(handle_.Get()), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return SocketWait::Failed;
    return SocketWait::Ready;
}

SocketWait Socket::WaitReadable(int timeoutMs) {
    return Poll(Fd(handle_.Get()), POLLIN, timeoutMs);
}
SocketWait Socket::WaitWritable(int timeoutMs) {
    return Poll(Fd(handle_.Get()), POLLOUT, timeoutMs);
}

long Socket::Send(const void* data, std::size_t size) {
    if (!handle_) return kSocketFailed;
    for (;;) {
        const ssize_t n = ::send(Fd(handle_.Get()), data, size, MSG_NOSIGNAL);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kSocketWouldBlock;
        return kSocketFailed;
    }
}

long Socket::Receive(void* data, std::size_t size) {
    if (!handle_) return kSocketFailed;
    for (;;) {
        const ssize_t n = ::recv(Fd(handle_.Get()), data, size, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return kSocketWouldBlock;
        return kSocketFailed;
    }
}

bool Socket::Listen(int port) {
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    handle_.Reset(fd);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        Close();
        return false;
    }
    return true;
}

int Socket::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (!handle_ || ::getsockname(Fd(handle_.Get()), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

Socket Socket::Accept() {
    if (!handle_) return Socket();
    const int fd = ::accept4(Fd(handle_.Get()), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return Socket();
    SetNonBlocking(fd, false);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return Socket(fd);
}

void Socket::Shutdown() {
    if (handle_) ::shutdown(Fd(handle_.Get()), SHUT_RDWR);
}

}  // namespace platform
