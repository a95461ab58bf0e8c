/*
 * Wraps the Linux TCP calls for code that keeps sockets as plain integer handles. A client opens a
 * socket, makes it non-blocking, starts the connect, waits until it is writable and asks Connected
 * for the outcome; a server binds, listens, waits until it is readable and accepts. Send and
 * Receive sort errors into "would block", after which the caller can wait and try again, and
 * "failed".
 */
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

#include "platform/SocketCalls.h"

namespace platform {

namespace {

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

bool StartSockets() {
    return true;
}

void CloseNativeSocket(std::intptr_t handle) {
    ::close(Fd(handle));
}

namespace socket_calls {

std::intptr_t OpenTcp() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool SetNonBlocking(std::intptr_t socket, bool on) {
    const int flags = fcntl(Fd(socket), F_GETFL, 0);
    if (flags < 0) return false;
    // The other flags are written back as they were read; only O_NONBLOCK changes.
    return fcntl(Fd(socket), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

void SetNoDelay(std::intptr_t socket) {
    const int one = 1;
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool StartConnect(std::intptr_t socket, const sockaddr_in& to) {
    // EINPROGRESS is the usual answer of a non-blocking socket: the connect goes on in the
    // background.
    return ::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || errno == EINPROGRESS;
}

// Has to wait until the socket is writable, since the error is also 0 while the connect is under
// way. Reading SO_ERROR clears it, so a second call does not report the same error again.
bool Connected(std::intptr_t socket) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool BindAndListen(std::intptr_t socket, const sockaddr_in& at) {
    // Set before bind, where it takes effect: a restarted listener can then use its port while old
    // connections are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(Fd(socket), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    return ::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 && ::listen(Fd(socket), 64) == 0;
}

bool LocalAddress(std::intptr_t socket, sockaddr_in& address) {
    socklen_t length = sizeof address;
    // After a bind to port 0 this tells which port the system chose.
    return ::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

std::intptr_t Accept(std::intptr_t socket) {
    // On Linux the new socket does not take over O_NONBLOCK from the listener, so it starts out
    // blocking.
    return ::accept4(Fd(socket), nullptr, nullptr, SOCK_CLOEXEC);
}

void Shutdown(std::intptr_t socket) {
    ::shutdown(Fd(socket), SHUT_RDWR);
}

SocketWait Wait(std::intptr_t socket, Event event, int timeoutMs) {
    const short events = event == Event::Readable ? POLLIN : POLLOUT;
    pollfd entry{Fd(socket), events, 0};
    for (;;) {
        // poll would wait without end on a negative timeout; here it only looks at the present
        // state.
        const int n = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SocketWait::Failed;
        if (n == 0) return SocketWait::TimedOut;
        // A hang-up still lets the reader collect what remains and then the close.
        if ((entry.revents & events) || (entry.revents & POLLHUP)) return SocketWait::Ready;
        return SocketWait::Failed;
    }
}

long Send(std::intptr_t socket, const void* data, std::size_t size) {
    for (;;) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which ends the
        // process by default.
        const ssize_t n = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kSocketWouldBlock;
        return kSocketFailed;
    }
}

long Receive(std::intptr_t socket, void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(Fd(socket), data, size, 0);
        // For a size above 0, a result of 0 means that the peer has closed its side.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return kSocketWouldBlock;
        return kSocketFailed;
    }
}

}  // namespace socket_calls

}  // namespace platform
