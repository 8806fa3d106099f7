#pragma once
// Ellipse arcs and flood fill on the graphics screen.
#include <bit>
#include <cstdint>
#include <optional>

// One unit in the last place above the float nearest 2 pi: with a start
// angle of exactly 0 it asks for the closed ellipse.
inline constexpr float fullCircleEnd = std::bit_cast<float>(0x40C90FDCu);

// aspect is y radius / x radius; 0 means the screen's default (5/6).
void drawEllipseArc(float centerX, float centerY, float radius, int colorIndex, float aspect,
                    float startAngle, float endAngle);
// Without a border colour the fill colour bounds the region.
void floodFill(float seedX, float seedY, int fillColor, std::optional<int> borderColor = {});
