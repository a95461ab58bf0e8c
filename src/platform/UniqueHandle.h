// One move-only owner for every kind of operating-system handle: the kind
// names its close function and its invalid value (0 for most handles, -1 for
// files and sockets). Copying is impossible, so a handle is closed once.
#pragma once

#include <cstdint>
#include <type_traits>

namespace platform {

template <typename T, auto Close, std::intptr_t Invalid = 0>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    static T InvalidValue() {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(Invalid);
        else
            return static_cast<T>(Invalid);
    }
    T Get() const { return handle_; }
    explicit operator bool() const { return handle_ != InvalidValue(); }
    // Gives the handle up without closing it.
    T Release() {
        const T handle = handle_;
        handle_ = InvalidValue();
        return handle;
    }
    // Closes the handle held, if any, and takes `handle`.
    void Reset(T handle = InvalidValue()) {
        if (handle_ != InvalidValue()) Close(handle_);
        handle_ = handle;
    }

private:
    T handle_ = InvalidValue();
};

// Files and sockets, for the classes whose headers both targets share: a
// HANDLE or a SOCKET on Windows, a descriptor elsewhere. Closed by each
// target's own implementation.
#ifdef _WIN32
void CloseNativeFile(void* handle);
using UniqueFile = UniqueHandle<void*, CloseNativeFile, -1>;
#else
void CloseNativeFile(int fd);
using UniqueFile = UniqueHandle<int, CloseNativeFile, -1>;
#endif
void CloseNativeSocket(std::intptr_t handle);
using UniqueSocket = UniqueHandle<std::intptr_t, CloseNativeSocket, -1>;

}  // namespace platform
