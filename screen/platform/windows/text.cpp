/*
 * Measures before converting, so the wide string is allocated once at its exact size, and turns
 * the thread's last error code into one trimmed line.
 */
#include "screen/platform/windows/text.h"

#include <windows.h>

std::wstring wideOfText(std::string_view text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so no terminating NUL is counted or written.
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string lastErrorText() {
  // Read first, since a later Windows call may overwrite the code.
  DWORD error = GetLastError();
  char* message = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text = length ? std::string(message, length) : "error " + std::to_string(error);
  // FormatMessageA allocated this buffer, so it goes back through LocalFree once copied.
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}
