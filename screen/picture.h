#pragma once
// What a picture of the graphics screen is: 320 x 200 colour indexes, a
// 256-entry palette and a changed flag per row. Types only.
#include <array>
#include <cstdint>

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;
using FrameBuffer = std::array<std::uint8_t, screenWidth * screenHeight>;
using RowFlags = std::array<bool, screenHeight>;
