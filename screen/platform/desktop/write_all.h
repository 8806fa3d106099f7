#pragma once
// The desktop backend's one write loop.
#include <cstddef>

// Writes all the bytes, going on after EINTR. False when a write failed,
// errno telling why. Async-signal-safe: signal and I/O error handlers use it.
bool writeAll(int fd, const char* bytes, std::size_t length);
