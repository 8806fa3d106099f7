#pragma once
// Bytes typed into a terminal turned into key entries: characters as they
// come (UTF-8 to code page 437), and the terminals' escape sequences for the
// keys without a character as the extended codes the window gives them.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/terminal/terminal_replies.h"

// Bytes of a key whose end has not arrived yet, and when the first came.
struct KeyDecoder {
  std::array<std::uint8_t, 32> pending{};
  int length = 0;
  double since = 0;
  // Skipping the rest of a sequence too long to be a key, begun at since.
  bool skipping = false;
  // The terminal's replies: the one being read, and what they told.
  ReplyReader reply;
  TerminalReplies replies;
  // Until then the terminal may still answer questions: an unfinished
  // sequence waits for its end that long, not only escapeTimeout.
  double repliesDue = 0;
};

// How long a lone Esc waits for the rest of a sequence before it counts as
// Esc; an unfinished sequence that waited as long is dropped.
constexpr double escapeTimeout = 0.05;

// Decodes bytes that arrived at now (seconds), then settles what has waited
// escapeTimeout; appends key entries (as pushKey takes them) to entries.
// The terminal's replies go to decoder.replies, never to entries.
void decodeTerminalKeys(KeyDecoder& decoder, std::string_view bytes, double now, std::vector<int>& entries);
