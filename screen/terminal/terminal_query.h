#pragma once
// Finding out, once when the terminal is taken, which images it shows.
#include "screen/platform.h"
#include "screen/terminal/key_decoder.h"

// How long a terminal has to answer; one that answers nothing costs this once.
constexpr double queryTimeout = 0.2;

// Writes the question of the text area's pixel size; the reply reaches the
// key decoder's replies.
void askPixelSize();

// Where told is unknown, asks the kitty graphics query, the text area's pixel
// size where the terminal's size gives none, and last the device attributes,
// which every terminal that answers at all answers last. Where images are
// told, asks only a missing pixel size, and the attributes; nothing when the
// pixels are known or none are told. Reads the replies through the decoder
// until they came or queryTimeout passed; keys typed meanwhile are pushed.
// Kitty wins over sixel where both are offered: its colours are exact,
// sixel's in steps of 1 %.
TerminalImages askTerminalImages(KeyDecoder& decoder, TerminalImages told);
