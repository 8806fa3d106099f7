#pragma once
// Text between the program's bytes and Windows' UTF-16.
#include <string>
#include <string_view>

// The program's bytes (the ANSI code page's, as argv has them) in UTF-16.
std::wstring wideOfText(std::string_view text);
// Why the last Windows call failed, in Windows' words, without the line end.
std::string lastErrorText();
