#include "screen/draw.h"
// Placeholder: the drawing operations land with the drawing work.
void drawEllipseArc(float, float, float, int, float, float, float) {}
void floodFill(float, float, int, std::optional<int>) {}
