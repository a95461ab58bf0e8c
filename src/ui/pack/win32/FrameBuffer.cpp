#include "ui/pack/win32/FrameBuffer.h"

using namespace Gdiplus;

namespace pack::win32 {

FrameBuffer::~FrameBuffer() { Free(); }

void FrameBuffer::Free() {
    if (memory_) {
        SelectObject(memory_, previous_);
        DeleteDC(memory_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    memory_ = nullptr;
    bitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

void FrameBuffer::Present(HDC dc, int width, int height, COLORREF background,
                          const std::function<void(Graphics&)>& draw) {
    if (width <= 0 || height <= 0) return;
    if (width != width_ || height != height_) {
        // One buffer for every frame of this size: a section the window's DC
        // takes with a plain block copy.
        Free();
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        memory_ = bitmap_ ? CreateCompatibleDC(dc) : nullptr;
        if (!memory_) {
            Free();
            return;
        }
        previous_ = SelectObject(memory_, bitmap_);
        width_ = width;
        height_ = height;
    }
    // The background through GDI: filling the frame is several times quicker
    // there than through GDI+.
    const RECT all = {0, 0, width_, height_};
    SetDCBrushColor(memory_, background);
    FillRect(memory_, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    GdiFlush();
    {
        Bitmap canvas(width_, height_, width_ * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits_));
        Graphics g(&canvas);
        draw(g);
    }
    BitBlt(dc, 0, 0, width_, height_, memory_, 0, 0, SRCCOPY);
}

}  // namespace pack::win32
