#pragma once
// One screen row of colour indexes turned into 32-bit pixels through a
// colour table, each pixel widened to scale copies: the work of every
// presentation path that writes into a 32-bit buffer of its own.
#include <cstdint>

// Writes screenWidth * scale pixels to target. The three must not overlap.
void convertRow(const std::uint8_t* __restrict indexes, const std::uint32_t* __restrict colors,
                std::uint32_t* __restrict target, int scale);
