#pragma once
// The display side: the window opened on a thread of its own that refreshes
// it about every 10 ms (or inline, on a platform that runs no such thread).
#include <atomic>
#include <string_view>

// Opens the window; false when none can be had.
bool openDisplay(std::string_view title);
// Stops the refresh and closes the window.
void closeDisplay();

// One refresh: copies the changed rows under the lock and clears their flags,
// then shows them and handles the window's events.
void runDisplayCycle();

// Runs cycle every 10 ms, paced by deadlines, until stop is set.
void runEvery10Ms(const std::atomic<bool>& stop, void (*cycle)());
