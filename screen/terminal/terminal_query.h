#pragma once
// Finding out, once when the terminal is taken, which images it shows.
#include "screen/platform.h"
#include "screen/terminal/key_decoder.h"

// How long a terminal has to answer; one that answers nothing costs this once.
constexpr double queryTimeout = 0.2;

// Asks the kitty graphics query, the text area's pixel size where the
// terminal's size gives none, and last the device attributes, which every
// terminal that answers at all answers last. Reads the replies through the
// decoder until they came or queryTimeout passed; keys typed meanwhile are
// pushed. Kitty wins over sixel where both are offered: its colours are
// exact, sixel's in steps of 1 %.
TerminalImages askTerminalImages(KeyDecoder& decoder);
