/*
 * Parses terminal output in one pass: escape sequences change the writer's position and colours,
 * and characters become cells at that position. The writer carries position and attribute from one
 * call to the next, so a later piece continues where the last stopped. The output is only added
 * to, so the caller empties it before each call. Nothing here touches the console.
 */
#include "screen/platform/windows/console_screen.h"

#include <algorithm>

#include "screen/code_page.h"
#include "screen/terminal/escapes.h"

namespace {

void setColors(ConsoleScreenWriter& writer, std::string_view parameters) {
  if (parameters.empty()) parameters = "0";
  std::size_t start = 0;
  // The <= lets an empty last parameter count as 0: "31;" sets red, then resets to the default.
  while (start <= parameters.size()) {
    std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int value = 0;
    // The cap prevents overflow on long digit strings, and 1000 matches no colour code.
    for (std::size_t i = start; i < end; ++i) value = std::min(value * 10 + (parameters[i] - '0'), 1000);
    // The console's attribute bits are blue 1, green 2, red 4, bright 8.
    WORD& a = writer.attribute;
    if (value == 0) a = writer.defaultAttribute;
    else if (value >= 30 && value <= 37) a = static_cast<WORD>((a & 0xF0) | consoleColorOfAnsi(value - 30));
    else if (value >= 90 && value <= 97) a = static_cast<WORD>((a & 0xF0) | consoleColorOfAnsi(value - 90) | 8);
    else if (value >= 40 && value <= 47) a = static_cast<WORD>((a & 0x0F) | consoleColorOfAnsi(value - 40) << 4);
    else if (value >= 100 && value <= 107) a = static_cast<WORD>((a & 0x0F) | (consoleColorOfAnsi(value - 100) | 8) << 4);
    start = end + 1;
  }
}

// The numbered parameter (from 1), or fallback when absent or 0.
int parameter(std::string_view parameters, int number, int fallback) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) {
    start = parameters.find(';', start);
    if (start == std::string_view::npos) return fallback;
    ++start;
  }
  int value = 0;
  for (std::size_t i = start; i < parameters.size() && parameters[i] != ';'; ++i) {
    // Capped so that the result fits a SHORT coordinate.
    value = std::min(value * 10 + (parameters[i] - '0'), 32767);
  }
  return value > 0 ? value : fallback;
}

void applySequence(ConsoleScreenWriter& writer, std::string_view parameters, char final, ConsoleWrites& out) {
  switch (final) {
    case 'H':
      // Sequences count from 1, cells from 0: "5;10" gives y 4, x 9.
      writer.y = static_cast<SHORT>(parameter(parameters, 1, 1) - 1);
      writer.x = static_cast<SHORT>(parameter(parameters, 2, 1) - 1);
      break;
    case 'C':
      writer.x = static_cast<SHORT>(std::min(writer.x + parameter(parameters, 1, 1), 32767));
      break;
    case 'm':
      setColors(writer, parameters);
      break;
    case 'J':
      if (parameter(parameters, 1, 0) == 2) {
        // The caller clears before it puts any runs, so runs gathered before the clear must go.
        // The position stays.
        out.runs.clear();
        out.cleared = true;
        out.clearAttribute = writer.attribute;
      }
      break;
    default:
      break;
  }
}

void addCharacter(ConsoleScreenWriter& writer, char32_t c, ConsoleWrites& out) {
  // One unit per cell: a surrogate pair would make the text longer than its cells and break the
  // joining test below.
  wchar_t unit = c < 0x10000 ? static_cast<wchar_t>(c) : L'?';
  if (!out.runs.empty()) {
    ConsoleRun& last = out.runs.back();
    // A run at x 3 holding two units takes a character at x 5; one at x 6 starts a new run.
    if (last.y == writer.y && last.attribute == writer.attribute &&
        last.x + static_cast<int>(last.text.size()) == writer.x) {
      last.text += unit;
      ++writer.x;
      return;
    }
  }
  out.runs.push_back(ConsoleRun{writer.x, writer.y, writer.attribute, std::wstring(1, unit)});
  ++writer.x;
}

bool isFinal(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

void writeTerminalBytes(ConsoleScreenWriter& writer, std::string_view bytes, ConsoleWrites& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      if (i + 1 >= bytes.size()) break;
      if (bytes[i + 1] != '[') {
        i += 2;
        continue;
      }
      std::size_t end = i + 2;
      while (end < bytes.size() && !isFinal(bytes[end])) ++end;
      if (end >= bytes.size()) break;
      applySequence(writer, bytes.substr(i + 2, end - i - 2), bytes[end], out);
      i = end + 1;
    } else if (c < 0x20) {
      // Control characters, line feeds included, neither move the position nor make a cell.
      ++i;
    } else {
      Utf8Character typed = decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()) + i,
                                       static_cast<int>(bytes.size() - i));
      if (typed.length == 0) break;
      addCharacter(writer, typed.valid ? typed.character : U'?', out);
      i += static_cast<std::size_t>(typed.length);
    }
  }
}
