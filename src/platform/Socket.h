// TCP sockets behind one small interface: Winsock on Windows, BSD sockets on
// Linux. Client sockets are non-blocking so that every wait has a deadline and
// a caller can look at its stop flag between short waits; a blocked recv()
// could not be stopped without closing the socket under another thread's feet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Text.h"
#include "platform/UniqueHandle.h"

namespace platform {

// Starts the socket library once per process (WSAStartup on Windows); later
// calls only report the first outcome. Every Socket operation calls it.
bool StartSockets();

enum class SocketWait { Ready, TimedOut, Failed };

// Results of Send and Receive besides a byte count.
constexpr long kSocketClosed = 0;  // Receive: the peer closed its side
constexpr long kSocketFailed = -1;
constexpr long kSocketWouldBlock = -2;  // non-blocking socket: nothing now

// A move-only socket handle, closed by its destructor.
class Socket {
public:
    Socket() = default;
    Socket(Socket&&) noexcept = default;
    Socket& operator=(Socket&&) noexcept = default;

    bool IsOpen() const;
    void Close();

    // Resolves `host` (IPv4) and starts a non-blocking connect to it; finish
    // with WaitConnected. False when the name does not resolve or no socket.
    bool StartConnect(const Text& host, int port);
    // Ready once connected; Failed when refused or unreachable.
    SocketWait WaitConnected(int timeoutMs);
    SocketWait WaitReadable(int timeoutMs);
    SocketWait WaitWritable(int timeoutMs);

    // Bytes sent (at least 1), kSocketWouldBlock or kSocketFailed.
    long Send(const void* data, std::size_t size);
    // Bytes received (at least 1), kSocketClosed, kSocketWouldBlock or kSocketFailed.
    long Receive(void* data, std::size_t size);
    // Sends everything, waiting for room at most `timeoutMs` each time.
    bool SendAll(const void* data, std::size_t size, int timeoutMs);

    // A listening socket on 127.0.0.1; port 0 lets the system choose.
    bool Listen(int port);
    int LocalPort() const;
    // A pending connection, as a blocking socket; closed when none waits.
    Socket Accept();
    // Ends both directions; a peer's pending receive then sees the close.
    void Shutdown();

private:
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    UniqueSocket handle_;
};

}  // namespace platform
