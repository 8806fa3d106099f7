/*
 * Calls write(2) repeatedly on whatever remains of the caller's bytes.
 */
#include "screen/platform/desktop/write_all.h"

#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) return true;
    // If write takes 3 of 10 bytes, the next pass offers the other 7.
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}
