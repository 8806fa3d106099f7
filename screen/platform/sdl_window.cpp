// The SDL2 window. Placeholder until the window lands: no window opens.
#include "screen/platform.h"

bool platformOpenWindow(std::string_view) { return false; }
void platformCloseWindow() {}
void platformShowRows(const FrameBuffer&, const Palette&, const RowFlags&) {}
void platformPumpEvents() {}
void platformBeep() {}
