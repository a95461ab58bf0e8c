#include "ui/pack/win32/FrameBuffer.h"

using namespace Gdiplus;

namespace pack::win32 {

void FrameBuffer::Free() {
    selection_ = {};
    memory_.Reset();
    bitmap_.Reset();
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
        bitmap_.Reset(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
        memory_.Reset(bitmap_ ? CreateCompatibleDC(dc) : nullptr);
        if (!memory_) {
            Free();
            return;
        }
        selection_ = platform::win32::SelectedObject(memory_.Get(), bitmap_.Get());
        width_ = width;
        height_ = height;
    }
    // The background through GDI: filling the frame is several times quicker
    // there than through GDI+.
    const RECT all = {0, 0, width_, height_};
    SetDCBrushColor(memory_.Get(), background);
    FillRect(memory_.Get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    GdiFlush();
    {
        Bitmap canvas(width_, height_, width_ * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits_));
        Graphics g(&canvas);
        draw(g);
    }
    BitBlt(dc, 0, 0, width_, height_, memory_.Get(), 0, 0, SRCCOPY);
}

}  // namespace pack::win32
