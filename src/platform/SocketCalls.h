// The system's socket calls behind Socket, in one form for both systems:
// win32/Socket.cpp and posix/Socket.cpp define them, Socket.cpp builds the
// class on them. A handle is a SOCKET or a descriptor; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Socket.h"

struct sockaddr_in;

namespace platform::socket_calls {

// A new TCP socket that child processes do not inherit; -1 when none.
std::intptr_t OpenTcp();
bool SetNonBlocking(std::intptr_t socket, bool on);
void SetNoDelay(std::intptr_t socket);
// True when connected or when the connect is under way.
bool StartConnect(std::intptr_t socket, const sockaddr_in& to);
// After a wait for a connect: the outcome, from SO_ERROR.
bool Connected(std::intptr_t socket);
// Binds to `at`, with each system's option for a port in use, and listens.
bool BindAndListen(std::intptr_t socket, const sockaddr_in& at);
bool LocalAddress(std::intptr_t socket, sockaddr_in& address);
// A pending connection; -1 when none.
std::intptr_t Accept(std::intptr_t socket);
void Shutdown(std::intptr_t socket);

enum class Event { Readable, Writable, Connected };
SocketWait Wait(std::intptr_t socket, Event event, int timeoutMs);
// As Socket::Send and Socket::Receive, on an open socket.
long Send(std::intptr_t socket, const void* data, std::size_t size);
long Receive(std::intptr_t socket, void* data, std::size_t size);

}  // namespace platform::socket_calls
