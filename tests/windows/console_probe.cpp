// Runs a program in this console, as a player's shell would, and writes
// what it left of the console to a file:
//   consoleProbe RESULT PROGRAM [ARGUMENT...]
// Before it starts, the console shows a line in bright red on blue. The
// probe ends with the program's exit status.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: consoleProbe RESULT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleTextAttribute(console, FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  DWORD written = 0;
  WriteConsoleA(console, "EARLIER OUTPUT\r\n", 16, &written, nullptr);

  std::string commandLine;
  // Each argument quoted (the ones here hold no quotes of their own).
  for (int i = 2; i < argc; ++i) {
    if (i > 2) commandLine += ' ';
    commandLine += '"';
    commandLine += argv[i];
    commandLine += '"';
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "consoleProbe: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool known = GetConsoleScreenBufferInfo(console, &info);
  DWORD cells = known ? static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y) : 0;
  std::vector<char> characters(cells);
  std::vector<WORD> attributes(cells);
  DWORD read = 0;
  if (cells) {
    ReadConsoleOutputCharacterA(console, characters.data(), cells, COORD{0, 0}, &read);
    ReadConsoleOutputAttribute(console, attributes.data(), cells, COORD{0, 0}, &read);
  }
  int writtenCells = 0;
  for (char c : characters) writtenCells += c != ' ' && c != 0;
  std::set<WORD> cellAttributes(attributes.begin(), attributes.end());

  FILE* result = std::fopen(argv[1], "w");
  if (!result) return 2;
  std::fprintf(result, "status %lu\n", status);
  std::fprintf(result, "buffer %d %d\n", info.dwSize.X, info.dwSize.Y);
  std::fprintf(result, "window %d %d %d %d\n", info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
               info.srWindow.Bottom);
  std::fprintf(result, "cursor %d %d\n", info.dwCursorPosition.X, info.dwCursorPosition.Y);
  std::fprintf(result, "attribute %02x\n", info.wAttributes);
  std::fprintf(result, "nonblank %d\n", writtenCells);
  std::fprintf(result, "cells");
  for (WORD attribute : cellAttributes) std::fprintf(result, " %02x", attribute);
  std::fprintf(result, "\n");
  std::fclose(result);
  return static_cast<int>(status);
}
