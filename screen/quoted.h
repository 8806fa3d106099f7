#pragma once
// Text from outside (a command line, a script) as a message shows it.
#include <string>
#include <string_view>

// In single quotes, every byte outside printable ASCII (NUL, control bytes,
// UTF-8) as \xNN and a backslash as \\, so nothing is cut or hidden.
std::string quoted(std::string_view text);
