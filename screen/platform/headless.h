#pragma once
// Controls of the headless platform: a virtual clock that moves on by itself
// and a hook called at every keyboard poll, through which a test or tool
// delivers keys (pushKey), close requests, or takes pictures.
#include <functional>
#include <string>
#include <string_view>

#include "screen/display.h"

// The virtual clock, in seconds since system start.
void headlessSetClock(double seconds);
double headlessClock();
// Added at every clockSeconds call and at every keyboard poll.
void headlessSetTick(double seconds);
// Called at every keyboard poll, after the clock has advanced.
void headlessSetPollHook(std::function<void()> hook);
// Makes the next window fail to open (no display), to test the fallback.
void headlessSetWindowAvailable(bool available);
// How many refreshes showed rows, and which rows the last one showed.
int headlessPresentCount();
const RowFlags& headlessLastShownRows();
// Gives the process a terminal (both sides) or none, and empties its output.
void headlessSetTerminal(bool present);
// Bytes typed into that terminal, read by the next console cycle.
void headlessTypeIntoTerminal(std::string_view bytes);
// What was written to the terminal since headlessSetTerminal.
const std::string& headlessTerminalOutput();
// True while the layer holds the terminal taken.
bool headlessTerminalTaken();
