// Owners of Win32 handles (see platform/UniqueHandle.h), a GDI selection that
// undoes itself, and a COM pointer. Kernel files: platform::UniqueFile. The
// WinInet handle's owner is made where wininet.h is included, which cannot
// share a file with winhttp.h.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <utility>

#include "platform/UniqueHandle.h"

namespace platform::win32 {

// A kernel object whose absent value is NULL (a process, a thread, an event);
// files, whose absent value is INVALID_HANDLE_VALUE, are UniqueFile.
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;

template <typename T>
using UniqueGdiObject = UniqueHandle<T, DeleteObject>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;
// A DC of CreateCompatibleDC; one of GetDC or BeginPaint is released otherwise.
using UniqueMemoryDc = UniqueHandle<HDC, DeleteDC>;
using UniqueWindow = UniqueHandle<HWND, DestroyWindow>;
using UniqueMenu = UniqueHandle<HMENU, DestroyMenu>;
using UniqueBstr = UniqueHandle<BSTR, SysFreeString>;

// Selects an object into a DC and puts the one it replaced back when it ends,
// so that the object can be deleted (a selected object cannot be).
class SelectedObject {
public:
    SelectedObject() = default;
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { Restore(); }
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&& other) noexcept {
        if (this != &other) {
            Restore();
            dc_ = std::exchange(other.dc_, nullptr);
            previous_ = std::exchange(other.previous_, nullptr);
        }
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    void Restore() {
        if (dc_) SelectObject(dc_, previous_);
        dc_ = nullptr;
        previous_ = nullptr;
    }

    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Holds one reference to a COM object. Move-only: every reference taken is
// visible where it is taken (an out-parameter or AddRef), never implied by a copy.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* object) {
        ComPtr result;
        result.object_ = object;
        return result;
    }
    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void Reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }
    // For a call that hands out a new reference: lets go of the one held.
    T** Put() {
        Reset();
        return &object_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Asks the object for another of its interfaces.
    template <typename U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const {
        return object_->QueryInterface(iid, out.PutVoid());
    }

private:
    T* object_ = nullptr;
};

}  // namespace platform::win32
