// Every colour the main window uses, as 0xBBGGRR (the pack's and GDI's order).
#pragma once

#include <cstdint>

namespace ui::colours {

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}

// The skin's palette.
constexpr std::uint32_t kText = Rgb(0xDC, 0xE3, 0xEE);
constexpr std::uint32_t kGold = Rgb(0xF0, 0xC8, 0x6E);
constexpr std::uint32_t kDim = Rgb(0x8A, 0x96, 0xAA);
constexpr std::uint32_t kPanel = Rgb(0x16, 0x1C, 0x2A);
constexpr std::uint32_t kPanelEdge = Rgb(0x2C, 0x3A, 0x52);
constexpr std::uint32_t kField = Rgb(0x0B, 0x0F, 0x18);
constexpr std::uint32_t kFieldEdge = Rgb(0x35, 0x4A, 0x6A);
constexpr std::uint32_t kRule = Rgb(0x3A, 0x8E, 0xC8);
constexpr std::uint32_t kFrame = Rgb(0x10, 0x15, 0x20);
constexpr std::uint32_t kFrameEdge = Rgb(0x22, 0x2D, 0x40);
constexpr std::uint32_t kWebView = Rgb(0x0E, 0x12, 0x1C);
constexpr std::uint32_t kHeading = Rgb(0x1E, 0x28, 0x3C);
constexpr std::uint32_t kSkinPanel = Rgb(0x12, 0x18, 0x26);
constexpr std::uint32_t kHeroGrid = Rgb(0xDC, 0xE3, 0xEC);

// The text links: under the pointer, and at rest (after it left or pressed).
constexpr std::uint32_t kAdHover = 0xff0000;
constexpr std::uint32_t kAdRest = 255;
// The search box while the user types.
constexpr std::uint32_t kSearchTyping = 0xFF8080;
// The hero grid's texts: a hero's name, and the message without a catalogue.
constexpr std::uint32_t kGridText = 0xFFFFFF;
constexpr std::uint32_t kGridMessage = 0x9BD7FF;
// The main menu: its item text, the item under the pointer.
constexpr std::uint32_t kMenuText = 0xF30A0A;
constexpr std::uint32_t kMenuHot = 0x990BF2;

}  // namespace ui::colours
