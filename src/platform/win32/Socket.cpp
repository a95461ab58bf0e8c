/*
 * Wraps Winsock TCP sockets, passed around as integers with -1 for an invalid one, in small calls
 * for connecting, listening and moving bytes. StartSockets must succeed before the others are
 * used. On a non-blocking socket, StartConnect, Send and Receive return at once, and Wait tells
 * when to go on.
 */
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "platform/SocketCalls.h"

namespace platform {

namespace {

// INVALID_SOCKET is the handle's -1.
SOCKET Sock(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// Send and receive take an int count: larger buffers go in parts.
int Chunk(std::size_t size) {
    return static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
}

}  // namespace

bool StartSockets() {
    // Winsock is started once per process, on first use.
    static const bool started = [] {
        // Initialization of a local static is thread-safe, so concurrent first callers wait for
        // one WSAStartup. A failure is remembered too: later calls return false without another
        // attempt.
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void CloseNativeSocket(std::intptr_t handle) {
    ::closesocket(Sock(handle));
}

namespace socket_calls {

std::intptr_t OpenTcp() {
    // The flag keeps child processes from inheriting the socket, which could hold the connection
    // open after it is closed here.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return static_cast<std::intptr_t>(s);
}

bool SetNonBlocking(std::intptr_t socket, bool on) {
    u_long mode = on ? 1 : 0;
    return ioctlsocket(Sock(socket), FIONBIO, &mode) == 0;
}

void SetNoDelay(std::intptr_t socket) {
    BOOL one = TRUE;
    ::setsockopt(Sock(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// True means started, not connected: a non-blocking connect normally reports WSAEWOULDBLOCK. Wait
// for Event::Connected, then confirm with Connected.
bool StartConnect(std::intptr_t socket, const sockaddr_in& to) {
    return ::connect(Sock(socket), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 ||
           ::WSAGetLastError() == WSAEWOULDBLOCK;
}

bool Connected(std::intptr_t socket) {
    int error = 0;
    int length = sizeof error;
    return ::getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
           error == 0;
}

bool BindAndListen(std::intptr_t socket, const sockaddr_in& at) {
    // Windows lets another socket bind the same port with SO_REUSEADDR; this stops it.
    BOOL one = TRUE;
    ::setsockopt(Sock(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    // The exclusive option has to be set before bind to take effect.
    return ::bind(Sock(socket), reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
           ::listen(Sock(socket), 64) == 0;
}

bool LocalAddress(std::intptr_t socket, sockaddr_in& address) {
    int length = sizeof address;
    return ::getsockname(Sock(socket), reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

// On Windows the accepted socket takes over the listener's non-blocking mode.
std::intptr_t Accept(std::intptr_t socket) {
    return static_cast<std::intptr_t>(::accept(Sock(socket), nullptr, nullptr));
}

void Shutdown(std::intptr_t socket) {
    ::shutdown(Sock(socket), SD_BOTH);
}

// select() rather than WSAPoll: WSAPoll misses failed connects on older
// Windows, and one socket at a time makes select's limits irrelevant.
SocketWait Wait(std::intptr_t socket, Event event, int timeoutMs) {
    const SOCKET s = Sock(socket);
    const bool write = event != Event::Readable;
    const bool connecting = event == Event::Connected;
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval limit{};
    // Zero or a negative timeout leaves the limit at zero, making select a plain poll; 1500 ms
    // becomes 1 s and 500000 microseconds.
    if (timeoutMs > 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_usec = (timeoutMs % 1000) * 1000;
    }
    // Winsock reports a successful connect in the write set and a failed one in the exception set,
    // so connecting watches both. The first argument is ignored on Windows.
    const int n =
        ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, connecting ? &failed : nullptr, &limit);
    if (n == SOCKET_ERROR) return SocketWait::Failed;
    if (n == 0) return SocketWait::TimedOut;
    if (connecting && FD_ISSET(s, &failed)) return SocketWait::Failed;
    return SocketWait::Ready;
}

// May take fewer bytes than offered; the caller sends the rest from the returned count on.
long Send(std::intptr_t socket, const void* data, std::size_t size) {
    const int n = ::send(Sock(socket), static_cast<const char*>(data), Chunk(size), 0);
    if (n > 0) return n;
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) return kSocketWouldBlock;
    return kSocketFailed;
}

long Receive(std::intptr_t socket, void* data, std::size_t size) {
    const int n = ::recv(Sock(socket), static_cast<char*>(data), Chunk(size), 0);
    // Zero passes through as a result of its own: for a non-empty buffer it means the peer has
    // closed its sending side.
    if (n >= 0) return n;
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return kSocketWouldBlock;
    return kSocketFailed;
}

}  // namespace socket_calls

}  // namespace platform
