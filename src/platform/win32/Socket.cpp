#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <string>

namespace platform {

namespace {

SOCKET Sock(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

bool SetNonBlocking(SOCKET s, bool on) {
    u_long mode = on ? 1 : 0;
    return ioctlsocket(s, FIONBIO, &mode) == 0;
}

// select() rather than WSAPoll: WSAPoll misses failed connects on older
// Windows, and one socket at a time makes select's limits irrelevant.
SocketWait Select(SOCKET s, bool write, int timeoutMs, bool connecting) {
    if (s == INVALID_SOCKET) return SocketWait::Failed;
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval limit{};
    if (timeoutMs > 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_usec = (timeoutMs % 1000) * 1000;
    }
    const int n =
        ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, connecting ? &failed : nullptr, &limit);
    if (n == SOCKET_ERROR) return SocketWait::Failed;
    if (n == 0) return SocketWait::TimedOut;
    if (connecting && FD_ISSET(s, &failed)) return SocketWait::Failed;
    return SocketWait::Ready;
}

}  // namespace

bool StartSockets() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data{};
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

void CloseNativeSocket(std::intptr_t handle) {
    ::closesocket(Sock(handle));
}

// INVALID_SOCKET is the handle's -1.
bool Socket::IsOpen() const {
    return static_cast<bool>(handle_);
}

void Socket::Close() {
    handle_.Reset();
}

bool Socket::StartConnect(const Text& host, int port) {
    Close();
    if (!StartSockets()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Host names of addresses are ASCII; the A form of the resolver suffices.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        ::freeaddrinfo(found);
        return false;
    }
    handle_.Reset(static_cast<std::intptr_t>(s));
    BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    SetNonBlocking(s, true);
    const int rc = ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
    const int error = ::WSAGetLastError();
    ::freeaddrinfo(found);
    if (rc != 0 && error != WSAEWOULDBLOCK) {
        Close();
        return false;
    }
    return true;
}

SocketWait Socket::WaitConnected(int timeoutMs) {
    const SocketWait wait = Select(Sock(handle_.Get()), true, timeoutMs, true);
    if (wait != SocketWait::Ready) return wait;
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(Sock(handle_.Get()), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
        error != 0)
        return SocketWait::Failed;
    return SocketWait::Ready;
}

SocketWait Socket::WaitReadable(int timeoutMs) {
    return Select(Sock(handle_.Get()), false, timeoutMs, false);
}
SocketWait Socket::WaitWritable(int timeoutMs) {
    return Select(Sock(handle_.Get()), true, timeoutMs, false);
}

long Socket::Send(const void* data, std::size_t size) {
    if (!IsOpen()) return kSocketFailed;
    const int chunk = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
    const int n = ::send(Sock(handle_.Get()), static_cast<const char*>(data), chunk, 0);
    if (n > 0) return n;
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) return kSocketWouldBlock;
    return kSocketFailed;
}

long Socket::Receive(void* data, std::size_t size) {
    if (!IsOpen()) return kSocketFailed;
    const int chunk = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
    const int n = ::recv(Sock(handle_.Get()), static_cast<char*>(data), chunk, 0);
    if (n >= 0) return n;
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return kSocketWouldBlock;
    return kSocketFailed;
}

bool Socket::Listen(int port) {
    Close();
    if (!StartSockets()) return false;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return false;
    handle_.Reset(static_cast<std::intptr_t>(s));
    // Windows lets another socket bind the same port with SO_REUSEADDR; this stops it.
    BOOL one = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0) {
        Close();
        return false;
    }
    return true;
}

int Socket::LocalPort() const {
    sockaddr_in address{};
    int length = sizeof address;
    if (!IsOpen() || ::getsockname(Sock(handle_.Get()), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

Socket Socket::Accept() {
    if (!IsOpen()) return Socket();
    const SOCKET s = ::accept(Sock(handle_.Get()), nullptr, nullptr);
    if (s == INVALID_SOCKET) return Socket();
    // An accepted socket inherits the listener's mode; the server side wants blocking.
    SetNonBlocking(s, false);
    BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return Socket(static_cast<std::intptr_t>(s));
}

void Socket::Shutdown() {
    if (IsOpen()) ::shutdown(Sock(handle_.Get()), SD_BOTH);
}

}  // namespace platform
