// The window's off-screen frame: the tree is drawn into it, then copied to
// the window at once, so a repaint never flickers.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <functional>

#include "platform/win32/Handle.h"

namespace pack::win32 {

class FrameBuffer {
public:
    FrameBuffer() = default;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Draws a frame of width × height device pixels, filled with the opaque
    // `background` and then drawn by `draw`, and copies it to `dc` at 0,0.
    void Present(HDC dc, int width, int height, COLORREF background,
                 const std::function<void(Gdiplus::Graphics&)>& draw);

private:
    void Free();

    // Declared so that they end in the right order: the section is put out
    // of the DC, the DC goes, then the section.
    platform::win32::UniqueBitmap bitmap_;
    platform::win32::UniqueMemoryDc memory_;
    platform::win32::SelectedObject selection_;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace pack::win32
