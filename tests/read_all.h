#pragma once
// Everything a descriptor gives until its end: a pipe's last writer gone, or
// a pseudo-terminal's (where the read fails with EIO instead).
#include <unistd.h>

#include <string>

inline std::string readAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}
