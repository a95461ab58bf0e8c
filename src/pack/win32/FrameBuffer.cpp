/*
 * Keeps one block of pixels reachable three ways: through a GDI memory DC, a GDI+ bitmap and
 * direct writes. Resize builds all three and Free takes them down together. The direct writers
 * flush GDI's queue before they touch the bits.
 */
#include "pack/win32/FrameBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace Gdiplus;

namespace pack::win32 {

void FrameBuffer::Free() {
    // The canvas goes first because it draws into the section's bits; the section then leaves the
    // DC before either is released.
    canvas_.reset();
    selection_ = {};
    memory_.Reset();
    bitmap_.Reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

bool FrameBuffer::Resize(int width, int height) {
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
    // A failed bitmap leaves the DC null too, so the one test below covers both failures.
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

void FrameBuffer::Fill(COLORREF colour) {
    GdiFlush();
    // COLORREF keeps red in its low byte, the pixel keeps blue there: RGB(18, 52, 86) becomes
    // 0xFF123456.
    const std::uint32_t pixel = 0xFF000000u | GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
    auto* bits = static_cast<std::uint32_t*>(bits_);
    if (bits) std::fill(bits, bits + static_cast<std::size_t>(width_) * height_, pixel);
}

void FrameBuffer::BlendOver(const RECT& part, const FrameBuffer& from, int fromX, int fromY) {
    RECT r;
    const RECT mine = {0, 0, width_, height_};
    // The source's whole extent in this buffer's coordinates. With part.left 10, fromX 4 and a
    // source 20 wide it spans 6 to 26, so clipping to it keeps reads inside the source.
    const RECT theirs = {part.left - fromX, part.top - fromY, part.left - fromX + from.width_,
                         part.top - fromY + from.height_};
    if (!IntersectRect(&r, &part, &mine) || !IntersectRect(&r, &r, &theirs)) return;
    GdiFlush();  // no GDI drawing still queued for either
    for (LONG y = r.top; y < r.bottom; ++y) {
        auto* to = static_cast<std::uint32_t*>(bits_) + static_cast<std::size_t>(y) * width_ + r.left;
        const auto* source = static_cast<const std::uint32_t*>(from.bits_) +
                             static_cast<std::size_t>(y - part.top + fromY) * from.width_ +
                             (r.left - part.left + fromX);
        for (LONG x = r.left; x < r.right; ++x, ++to, ++source) {
            // Premultiplied "over": to = source + to × (255 − alpha) / 255,
            // two channels at a time, rounded as a division by 255 rounds.
            const std::uint32_t s = *source, alpha = s >> 24;
            if (alpha == 255) {
                *to = s;
            } else if (alpha != 0) {
                const std::uint32_t d = *to, rest = 255 - alpha;
                std::uint32_t rb = (d & 0x00FF00FFu) * rest + 0x00800080u;
                // Adding the high byte back turns the shift by 8 into a rounded division by 255.
                // For a channel of 200 and rest 127: 25400 + 128 = 25528, plus 99 is 25627, and
                // 25627 >> 8 is 100.
                rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
                std::uint32_t ag = ((d >> 8) & 0x00FF00FFu) * rest + 0x00800080u;
                // Alpha and green were shifted down before multiplying, so their results already
                // sit in the right bytes and need no final shift.
                ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
                *to = s + (rb | ag);
            }
        }
    }
}

}  // namespace pack::win32
