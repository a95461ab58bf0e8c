/*
 * Makes one block of 32-bit pixels that GDI reaches through a memory DC and GDI+ through a bitmap
 * laid over the same memory, so neither needs a copy.
 */
#include "ui/pack/win32/FrameBuffer.h"

#include <cstring>

using namespace Gdiplus;

namespace pack::win32 {

// The canvas goes first because it points into the section's pixels; the section then leaves the
// DC, since a bitmap still selected cannot be deleted.
void FrameBuffer::Free() {
    canvas_.reset();
    selection_ = {};
    memory_.Reset();
    bitmap_.Reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

bool FrameBuffer::Resize(int width, int height) {
    // An unchanged size keeps the buffer and its old pixels.
    if (width == width_ && height == height_ && bits_) return true;
    Free();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    memory_.Reset(bitmap_ ? CreateCompatibleDC(nullptr) : nullptr);
    if (!memory_) {
        Free();
        return false;
    }
    selection_ = platform::win32::SelectedObject(memory_.Get(), bitmap_.Get());
    canvas_ = std::make_unique<Bitmap>(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits_));
    width_ = width;
    height_ = height;
    return true;
}

void FrameBuffer::Clear() {
    GdiFlush();  // no GDI drawing still queued for these pixels
    if (bits_) std::memset(bits_, 0, static_cast<std::size_t>(width_) * height_ * 4);
}

}  // namespace pack::win32
