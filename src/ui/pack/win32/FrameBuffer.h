// The window's off-screen frame: the tree is drawn into it, then copied to
// the window at once, so a repaint never flickers.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <functional>

namespace pack::win32 {

class FrameBuffer {
public:
    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Draws a frame of width × height device pixels, filled with the opaque
    // `background` and then drawn by `draw`, and copies it to `dc` at 0,0.
    void Present(HDC dc, int width, int height, COLORREF background,
                 const std::function<void(Gdiplus::Graphics&)>& draw);

private:
    void Free();

    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace pack::win32
