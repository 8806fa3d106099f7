// The terminal's key decoder: bytes as a terminal may send them, split into
// reads at points the fuzzer chooses. Entries are characters or extended
// codes, and a read's boundary changes nothing: the same bytes at the same
// time give the same keys in one read or in many. Whatever came before, once
// the timeout has passed the decoder is as good as new. A terminal's reply to
// the layer's questions, of any length, is never a key and takes none.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/terminal/key_decoder.h"

namespace {

constexpr double start = 1000.0;

// The bytes in reads that end where bit i % 64 of splits is set, each read
// gap seconds after the one before, then a last read well past the timeout.
std::vector<int> decodeInReads(KeyDecoder& decoder, std::string_view sent, std::uint64_t splits, double gap,
                               double now = start) {
  std::vector<int> entries;
  std::size_t from = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i + 1 < sent.size() && !(splits >> (i % 64) & 1)) continue;
    decodeTerminalKeys(decoder, sent.substr(from, i + 1 - from), now, entries);
    require(decoder.length >= 0 && decoder.length <= static_cast<int>(decoder.pending.size()),
            "the pending bytes stay inside their buffer");
    from = i + 1;
    now += gap;
  }
  decodeTerminalKeys(decoder, {}, now + 1.0, entries);
  require(decoder.length == 0 && !decoder.skipping && decoder.reply.kind == ReplyReader::Kind::none,
          "nothing waits once the timeout has passed");
  for (int entry : entries) require(isEntry(entry), "an entry is 0-255 or 257-511");
  require(entries.size() <= sent.size(), "no more keys than bytes");
  return entries;
}

std::vector<int> decodeInReads(std::string_view sent, std::uint64_t splits, double gap) {
  KeyDecoder fresh;
  return decodeInReads(fresh, sent, splits, gap);
}

// A whole reply of the kind chosen, its body made of body's bytes in the
// kind's alphabet: the device attributes or another CSI ? reply, a kitty
// graphics reply (ended by ST or BEL), or a window report (CSI ... t).
std::string replyOf(int kind, std::string_view body) {
  static constexpr char parameters[] = "0123456789;:";
  std::string reply;
  switch (kind) {
    case 0:
    case 1:
      reply = kind == 0 ? "\x1b[?" : "\x1b[";
      for (char c : body) reply += parameters[static_cast<std::uint8_t>(c) % (sizeof parameters - 1)];
      reply += kind == 0 ? static_cast<char>(0x40 + (body.empty() ? 0 : static_cast<std::uint8_t>(body[0]) % 63)) : 't';
      return reply;
    default:
      reply = "\x1b_G";
      for (char c : body) reply += c == '\x1b' || c == '\x07' ? 'x' : c;
      return reply + (kind == 2 ? "\x1b\\" : "\x07");
  }
}

}  // namespace

// The first 8 bytes choose the reads; the rest is what the terminal sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  const std::uint64_t splits = static_cast<std::uint64_t>(input.word()) << 32 | input.word();
  const std::string_view sent(reinterpret_cast<const char*>(input.data), input.size);
  const std::vector<int> once = decodeInReads(sent, 0, 0);
  require(decodeInReads(sent, splits, 0) == once, "the same keys however the bytes are split into reads");
  // Spread out in time some reads wait past the timeout: other keys may
  // come, but still only entries, and no more than the bytes.
  decodeInReads(sent, splits, escapeTimeout * 0.6);
  // The last (splits >> 56) bytes are keys typed after a pause that follows
  // the rest: they give what they give in a fresh decoder.
  const std::size_t typedCount = std::min<std::size_t>(sent.size(), splits >> 56);
  const std::string_view junk = sent.substr(0, sent.size() - typedCount);
  const std::string_view typed = sent.substr(junk.size());
  KeyDecoder decoder;
  decodeInReads(decoder, junk, splits, 0);
  const std::vector<int> fresh = decodeInReads(typed, splits, 0);
  require(decodeInReads(decoder, typed, splits, 0, start + 2.0) == fresh,
          "after junk and a pause, keys decode as in a fresh decoder");
  // A reply at rest, then the keys, however split: the same keys.
  const std::string replied = replyOf(static_cast<int>(splits >> 52 & 3), junk) + std::string(typed);
  require(decodeInReads(decoder, replied, splits, 0, start + 4.0) == fresh, "a reply is no key and takes none");
  return 0;
}
