#include "screen/terminal/key_decoder.h"

#include <optional>

#include "screen/code_page.h"
#include "screen/key_codes.h"

namespace {

// The entry of a key under an xterm modifier parameter (1 + Shift 1 + Alt 2
// + Ctrl 4 + Meta 8; 0 or 1 for none).
int entryFor(std::optional<NamedKey> key, int modifier) {
  if (!key) return 0;
  int bits = modifier > 1 ? modifier - 1 : 0;
  return namedKeyEntry(*key, {.shift = (bits & 1) != 0, .control = (bits & 4) != 0, .alt = (bits & (2 | 8)) != 0});
}

// The key of a letter that ends a CSI or SS3 sequence.
std::optional<NamedKey> keyOfFinal(std::uint8_t final) {
  switch (final) {
    case 'A': return NamedKey::up;
    case 'B': return NamedKey::down;
    case 'C': return NamedKey::right;
    case 'D': return NamedKey::left;
    case 'H': return NamedKey::home;
    case 'F': return NamedKey::end;
    case 'E': case 'G': return NamedKey::keypadCenter;
    case 'P': case 'Q': case 'R': case 'S': return functionKey(final - 'P' + 1);
    default: return std::nullopt;
  }
}

// The key of the number in a CSI n ~ sequence (xterm, tmux, the Linux console; 7 and 8 from rxvt).
std::optional<NamedKey> keyOfTilde(int n) {
  switch (n) {
    case 1: case 7: return NamedKey::home;
    case 2: return NamedKey::insert;
    case 3: return NamedKey::del;
    case 4: case 8: return NamedKey::end;
    case 5: return NamedKey::pageUp;
    case 6: return NamedKey::pageDown;
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: case 24: return functionKey(n - 12);
    default: return std::nullopt;
  }
}

// The keypad in application mode sends SS3 with these letters.
int keypadCharacter(std::uint8_t final) {
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'M': return 13;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
  }
}

// The outcome of looking at the start of the pending bytes.
struct Parse {
  int length;  // bytes used; 0 while the key is not complete
  int entry;   // the key's entry, 0 for none
};

constexpr Parse incomplete{0, 0};

// Parameters and final byte of ESC [ ... or ESC O ... from position start.
// A window report (CSI 4 ; height ; width t) goes to replies.
Parse parseSequence(const std::uint8_t* p, int n, int start, bool ss3, TerminalReplies& replies) {
  int params[4] = {0, 0, 0, 0};
  int count = 1;
  for (int i = start; i < n; ++i) {
    std::uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      params[count - 1] = params[count - 1] * 10 + (b - '0');
      // Pixel sizes may be large; no key's number is.
      if (params[count - 1] > 99999) params[count - 1] = 99999;
      continue;
    }
    if (b == ';' || b == ':') {
      if (count < 4) ++count;
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) continue;  // other parameter and intermediate bytes
    int length = i + 1;
    if (b < 0x40 || b > 0x7E) return {i, 0};  // not a sequence after all: drop what came before
    // One parameter in SS3 (ESC O 5 P) or two in CSI (ESC [ 1 ; 5 A) is the modifier.
    int modifier = ss3 ? params[0] : params[1];
    if (b == 't' && !ss3) {
      readWindowReport(replies, params, count);
      return {length, 0};
    }
    if (b == '~' && !ss3) return {length, entryFor(keyOfTilde(params[0]), params[1])};
    if (b == 'Z' && !ss3) return {length, backTabKey};
    if (ss3 && count == 1 && params[0] == 0) {
      if (int c = keypadCharacter(b)) return {length, c};
    }
    return {length, entryFor(keyOfFinal(b), modifier)};
  }
  return incomplete;
}

Parse parseUtf8(const std::uint8_t* p, int n) {
  Utf8Character typed = decodeUtf8(p, n);
  if (typed.length == 0) return incomplete;
  int code = typed.valid ? codePage437OfUnicode(typed.character) : 0;
  return {typed.length, code > 0 ? code : 0};
}

Parse parseKey(const std::uint8_t* p, int n, TerminalReplies& replies) {
  std::uint8_t first = p[0];
  if (first >= 0x80) return parseUtf8(p, n);
  // Terminals send DEL for Backspace.
  if (first == 127) return {1, backspaceKey};
  if (first != 27) return {1, first == 0 ? -1 : first};
  if (n < 2) return incomplete;
  switch (p[1]) {
    case '[':
      if (n < 3) return incomplete;
      if (p[2] == '[') {  // the Linux console's F1..F5
        if (n < 4) return incomplete;
        return {4, p[3] >= 'A' && p[3] <= 'E' ? entryFor(functionKey(p[3] - 'A' + 1), 1) : 0};
      }
      return parseSequence(p, n, 2, false, replies);
    case 'O':
      return parseSequence(p, n, 2, true, replies);
    case 27:
      return {1, escKey};  // Esc typed twice: the first one stands alone
    default:
      return {2, 0};  // Alt with a character adds nothing, as in the window
  }
}

void consume(KeyDecoder& decoder, int count) {
  for (int i = count; i < decoder.length; ++i) decoder.pending[i - count] = decoder.pending[i];
  decoder.length -= count;
}

// Takes every complete key off the front of the pending bytes.
void drain(KeyDecoder& decoder, std::vector<int>& entries) {
  while (decoder.length > 0) {
    Parse parse = parseKey(decoder.pending.data(), decoder.length, decoder.replies);
    if (parse.length == 0) {
      // Longer than any key: not one we know.
      if (decoder.length == static_cast<int>(decoder.pending.size())) {
        decoder.length = 0;
        decoder.skipping = true;
      }
      return;
    }
    if (parse.entry == -1) entries.push_back(0);
    else if (parse.entry != 0) entries.push_back(parse.entry);
    consume(decoder, parse.length);
  }
}

// The start of a reply: CSI ? (no key sends it) or APC G. 1 when it is one,
// 0 when it is not, -1 while the bytes cannot tell yet.
int startsReply(const KeyDecoder& decoder) {
  const auto& p = decoder.pending;
  if (decoder.length < 2 || p[0] != 27 || (p[1] != '[' && p[1] != '_')) return 0;
  if (decoder.length == 2) return p[1] == '_' ? -1 : 0;
  if (decoder.length != 3) return 0;
  return (p[1] == '[' && p[2] == '?') || (p[1] == '_' && p[2] == 'G') ? 1 : 0;
}

void beginReply(KeyDecoder& decoder, double now) {
  decoder.reply = ReplyReader{};
  decoder.reply.kind = decoder.pending[1] == '[' ? ReplyReader::Kind::privateCsi : ReplyReader::Kind::kittyApc;
  decoder.reply.since = now;
  decoder.length = 0;
}

}  // namespace

void decodeTerminalKeys(KeyDecoder& decoder, std::string_view bytes, double now, std::vector<int>& entries) {
  for (char byte : bytes) {
    auto b = static_cast<std::uint8_t>(byte);
    if (decoder.reply.kind != ReplyReader::Kind::none) {
      decoder.reply.since = now;
      if (readReplyByte(decoder.reply, decoder.replies, b)) decoder.reply = ReplyReader{};
      continue;
    }
    if (decoder.skipping) {
      if (b >= 0x20 && b <= 0x3F) continue;
      decoder.skipping = false;
      if (b >= 0x40 && b <= 0x7E) continue;  // its final byte
    }
    if (decoder.length == 0) decoder.since = now;
    decoder.pending[decoder.length++] = b;
    int reply = startsReply(decoder);
    if (reply > 0) beginReply(decoder, now);
    if (reply != 0) continue;
    drain(decoder, entries);
  }
  if (decoder.reply.kind != ReplyReader::Kind::none && now - decoder.reply.since >= replyTimeout) {
    decoder.reply = ReplyReader{};
  }
  // A reply split on its way may still be completed: it waits. A sequence
  // being skipped is still unfinished: it times out from its first byte as well.
  double settled = decoder.repliesDue > decoder.since + escapeTimeout ? decoder.repliesDue : decoder.since + escapeTimeout;
  if ((decoder.length > 0 || decoder.skipping) && now >= settled) {
    if (decoder.length == 1 && decoder.pending[0] == 27) entries.push_back(escKey);
    decoder.length = 0;
    decoder.skipping = false;
  }
}
