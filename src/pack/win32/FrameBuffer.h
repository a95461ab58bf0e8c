// A 32-bit DIB section in a memory DC of its own: the window's off-screen
// frame, and each kept layer of the painter. GDI copies and blends it with
// block transfers; GDI+ draws straight into its pixels (premultiplied BGRA,
// top-down rows), so no copy stands between the two.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <memory>

#include "platform/win32/Handle.h"

namespace pack::win32 {

class FrameBuffer {
public:
    FrameBuffer() = default;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Makes the buffer width × height device pixels; its pixels are kept when
    // the size stays and are all transparent after a change. False when the
    // system refused (the buffer is then empty).
    bool Resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    HDC dc() const { return memory_.Get(); }
    // All pixels transparent black.
    void Clear();
    // All pixels the opaque `colour`. GDI's own fills leave the alpha at 0,
    // and GDI+ then blends text edges with black instead of the colour.
    void Fill(COLORREF colour);
    // GDI+ over the same pixels; valid until the next Resize.
    Gdiplus::Bitmap* Canvas() const { return canvas_.get(); }
    // Lays `from`'s pixels from (fromX, fromY) over `part` of this buffer,
    // blended by their alpha. By hand: the system's AlphaBlend under Wine
    // costs several times a slide's frame at 150 %.
    void BlendOver(const RECT& part, const FrameBuffer& from, int fromX, int fromY);

private:
    void Free();

    // Declared so that they end in the right order: the section is put out
    // of the DC, the DC goes, then the section.
    platform::win32::UniqueBitmap bitmap_;
    platform::win32::UniqueMemoryDc memory_;
    platform::win32::SelectedObject selection_;
    std::unique_ptr<Gdiplus::Bitmap> canvas_;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace pack::win32
