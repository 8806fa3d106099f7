#include "screen/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/input.h"
#include "screen/key_codes.h"
#include "screen/quoted.h"

namespace {

constexpr int esc = 27;
constexpr int X(int code) { return extendedKey(code); }

// Everything the bytes give once the Esc timeout has passed.
std::vector<int> decodeSettled(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<int> entries;
  decodeTerminalKeys(decoder, bytes, 100.0, entries);
  decodeTerminalKeys(decoder, {}, 100.0 + 2 * escapeTimeout, entries);
  return entries;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> entries;
};

TEST(KeyDecoder, SequencesOfTheUsualTerminals) {
  const Case cases[] = {
      // Characters as they come; Enter, Backspace (DEL), Tab, Ctrl+letters.
      {"letters", "pP6", {'p', 'P', '6'}},
      {"enter", "\r", {13}},
      {"backspace sends DEL", "\x7f", {8}},
      {"ctrl+h", "\x08", {8}},
      {"tab", "\t", {9}},
      {"ctrl+a", "\x01", {1}},
      {"ctrl+space is code 0", std::string(1, '\0'), {0}},
      // UTF-8 to code page 437; characters without a form there give nothing.
      {"e acute", "\xc3\xa9", {130}},
      {"pound", "\xc2\xa3", {156}},
      {"shade", "\xe2\x96\x91", {176}},
      {"no form in 437", "\xe2\x82\xac", {}},
      {"emoji", "\xf0\x9f\x98\x80", {}},
      {"stray continuation byte", "\x80" "a", {'a'}},
      {"broken sequence keeps the next character", "\xc3" "a", {'a'}},
      // Forms no encoder writes are no characters, though their bits would be.
      {"overlong A", "\xc1\x81", {}},
      {"overlong slash", "\xc0\xaf", {}},
      {"three-byte overlong slash", "\xe0\x80\xaf" "a", {'a'}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {}},
      // Esc alone, twice, and Alt combinations (which add nothing, as in the window).
      {"esc", "\x1b", {esc}},
      {"esc esc", "\x1b\x1b", {esc, esc}},
      {"alt+x", "\x1bx", {}},
      {"alt+x then y", "\x1bxy", {'y'}},
      // Cursor keys: CSI (normal mode) and SS3 (application mode).
      {"up", "\x1b[A", {X(72)}},
      {"down", "\x1b[B", {X(80)}},
      {"right", "\x1b[C", {X(77)}},
      {"left", "\x1b[D", {X(75)}},
      {"ss3 up", "\x1bOA", {X(72)}},
      {"ss3 left", "\x1bOD", {X(75)}},
      {"home xterm", "\x1b[H", {X(71)}},
      {"end xterm", "\x1b[F", {X(79)}},
      {"home ss3", "\x1bOH", {X(71)}},
      {"end ss3", "\x1bOF", {X(79)}},
      {"keypad 5 xterm", "\x1b[E", {X(76)}},
      {"keypad 5 linux", "\x1b[G", {X(76)}},
      // Editing keys, CSI n ~ (tmux and the Linux console send Home and End this way).
      {"home tmux", "\x1b[1~", {X(71)}},
      {"insert", "\x1b[2~", {X(82)}},
      {"delete", "\x1b[3~", {X(83)}},
      {"end tmux", "\x1b[4~", {X(79)}},
      {"page up", "\x1b[5~", {X(73)}},
      {"page down", "\x1b[6~", {X(81)}},
      {"home rxvt", "\x1b[7~", {X(71)}},
      {"end rxvt", "\x1b[8~", {X(79)}},
      // Function keys.
      {"f1 ss3", "\x1bOP", {X(59)}},
      {"f4 ss3", "\x1bOS", {X(62)}},
      {"f1 vt220", "\x1b[11~", {X(59)}},
      {"f5", "\x1b[15~", {X(63)}},
      {"f6", "\x1b[17~", {X(64)}},
      {"f9", "\x1b[20~", {X(67)}},
      {"f10 adds nothing", "\x1b[21~", {}},
      {"f11", "\x1b[23~", {X(133)}},
      {"f12", "\x1b[24~", {X(134)}},
      {"f1 linux", "\x1b[[A", {X(59)}},
      {"f5 linux", "\x1b[[E", {X(63)}},
      // Modifier parameters: 2 Shift, 5 Ctrl, 6 Shift+Ctrl, 3 Alt.
      {"shift+up is up", "\x1b[1;2A", {X(72)}},
      {"ctrl+up", "\x1b[1;5A", {X(141)}},
      {"ctrl+down", "\x1b[1;5B", {X(145)}},
      {"ctrl+left", "\x1b[1;5D", {X(115)}},
      {"ctrl+right", "\x1b[1;5C", {X(116)}},
      {"ctrl+home", "\x1b[1;5H", {X(119)}},
      {"ctrl+end", "\x1b[1;5F", {X(117)}},
      {"ctrl+page up", "\x1b[5;5~", {X(132)}},
      {"ctrl+page down", "\x1b[6;5~", {X(118)}},
      {"ctrl+insert", "\x1b[2;5~", {X(146)}},
      {"ctrl+delete", "\x1b[3;5~", {X(147)}},
      {"shift+f1", "\x1b[1;2P", {X(84)}},
      {"shift+f1 old xterm", "\x1bO2P", {X(84)}},
      {"ctrl+f1", "\x1b[1;5P", {X(94)}},
      {"shift+f5", "\x1b[15;2~", {X(88)}},
      {"ctrl+f9", "\x1b[20;5~", {X(102)}},
      {"shift+f11", "\x1b[23;2~", {X(135)}},
      {"shift+f12", "\x1b[24;2~", {X(136)}},
      {"ctrl+f11", "\x1b[23;5~", {X(137)}},
      {"ctrl+f12", "\x1b[24;5~", {X(138)}},
      {"shift+ctrl takes ctrl", "\x1b[1;6A", {X(141)}},
      {"alt+up adds nothing", "\x1b[1;3A", {}},
      {"shift+tab", "\x1b[Z", {X(15)}},
      // The keypad in application mode gives its characters.
      {"keypad 7 application", "\x1bOw", {'7'}},
      {"keypad enter application", "\x1bOM", {13}},
      // Unknown sequences give nothing and leave what follows alone.
      {"focus in", "\x1b[I" "a", {'a'}},
      {"unknown tilde", "\x1b[99~" "b", {'b'}},
      {"several in one read", "a\x1b[A\x1bOPb", {'a', X(72), X(59), 'b'}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeSettled(c.bytes), c.entries) << c.name;
}

TEST(KeyDecoder, EscWaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  std::vector<int> entries;
  decodeTerminalKeys(decoder, "\x1b", 10.0, entries);
  decodeTerminalKeys(decoder, {}, 10.0 + escapeTimeout / 2, entries);
  EXPECT_TRUE(entries.empty()) << "a lone Esc is not taken before the timeout";
  decodeTerminalKeys(decoder, "[1;5", 10.0 + escapeTimeout * 0.6, entries);
  decodeTerminalKeys(decoder, "A", 10.0 + escapeTimeout * 0.9, entries);
  EXPECT_EQ(entries, std::vector<int>{X(141)}) << "a sequence split across reads is one key";

  entries.clear();
  decodeTerminalKeys(decoder, "\x1b", 20.0, entries);
  decodeTerminalKeys(decoder, {}, 20.0 + 1.5 * escapeTimeout, entries);
  EXPECT_EQ(entries, std::vector<int>{esc});
  decodeTerminalKeys(decoder, "x", 20.0 + escapeTimeout * 2, entries);
  EXPECT_EQ(entries, (std::vector<int>{esc, 'x'})) << "after the timeout a key stands on its own";
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAfterTheTimeout) {
  KeyDecoder decoder;
  std::vector<int> entries;
  decodeTerminalKeys(decoder, "\x1b[1;", 5.0, entries);
  decodeTerminalKeys(decoder, {}, 5.0 + 1.5 * escapeTimeout, entries);
  decodeTerminalKeys(decoder, "q", 6.0, entries);
  EXPECT_EQ(entries, std::vector<int>{'q'});

  // A run of parameter bytes longer than any key does not block the decoder.
  entries.clear();
  decodeTerminalKeys(decoder, "\x1b[" + std::string(100, '1') + "Ar", 7.0, entries);
  EXPECT_EQ(entries, std::vector<int>{'r'});
}

// A sequence too long to hold is skipped to its final byte, but like any
// unfinished one only until the timeout: what is typed after a pause counts.
TEST(KeyDecoder, UnfinishedOverlongSequenceIsDroppedAfterTheTimeout) {
  const std::string junk = "\x1b[" + std::string(40, '1');
  for (const char* typed : {"6", " 6;", "\x1b[A"}) {
    KeyDecoder decoder;
    std::vector<int> entries;
    decodeTerminalKeys(decoder, junk, 5.0, entries);
    decodeTerminalKeys(decoder, {}, 5.0 + 1.5 * escapeTimeout, entries);
    decodeTerminalKeys(decoder, typed, 7.0, entries);
    decodeTerminalKeys(decoder, {}, 7.0 + 1.5 * escapeTimeout, entries);
    EXPECT_EQ(entries, decodeSettled(typed)) << quoted(typed);
  }
}

// What terminals answer to the questions asked when the terminal is taken:
// never keys, whatever their length or however they are split, and what
// they tell is kept.
TEST(KeyDecoder, RepliesToQueriesAreReadAndNeverKeys) {
  struct Reply {
    const char* name;
    std::string bytes;
    TerminalReplies expected;
  };
  const Reply replies[] = {
      {"xterm as a VT340, longer than any key", "\x1b[?63;1;2;4;6;9;15;16;22;28c", {.attributes = true, .sixel = true}},
      {"xterm as a VT420: no sixel", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {.attributes = true}},
      {"a VT132's class 4 is no sixel", "\x1b[?4;2c", {.attributes = true}},
      {"kitty: its graphics, pixel size, attributes",
       "\x1b_Gi=31;OK\x1b\\\x1b[4;468;639t\x1b[?62;c",
       {.attributes = true, .kitty = true, .pixelWidth = 639, .pixelHeight = 468}},
      {"a kitty error is no kitty", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", {}},
      {"an OK ended by BEL", "\x1b_Gi=31;OK\x07", {.kitty = true}},
      {"xterm's sixel geometry", "\x1b[?2;0;1000;1000S", {.sixelWidthLimit = 1000, .sixelHeightLimit = 1000}},
      {"a large pixel size", "\x1b[4;2160;3840t", {.pixelWidth = 3840, .pixelHeight = 2160}},
  };
  auto same = [](const TerminalReplies& a, const TerminalReplies& b) {
    return a.attributes == b.attributes && a.sixel == b.sixel && a.kitty == b.kitty && a.pixelWidth == b.pixelWidth &&
           a.pixelHeight == b.pixelHeight && a.sixelWidthLimit == b.sixelWidthLimit &&
           a.sixelHeightLimit == b.sixelHeightLimit;
  };
  for (const Reply& reply : replies) {
    for (std::size_t split = 0; split <= reply.bytes.size(); split += 3) {
      KeyDecoder decoder;
      std::vector<int> entries;
      // Keys typed before and after; the reply split in two reads.
      // Appended, not "a" + ...: GCC 12 warns of an overlap that is not there.
      std::string first = "a";
      first += reply.bytes.substr(0, split);
      decodeTerminalKeys(decoder, first, 10.0, entries);
      decodeTerminalKeys(decoder, reply.bytes.substr(split) + "b", 10.001, entries);
      decodeTerminalKeys(decoder, {}, 11.0, entries);
      EXPECT_EQ(entries, (std::vector<int>{'a', 'b'})) << reply.name << ", split at " << split;
      EXPECT_TRUE(same(decoder.replies, reply.expected)) << reply.name << ", split at " << split;
    }
  }
}

TEST(KeyDecoder, AltUnderscoreIsNoReply) {
  EXPECT_EQ(decodeSettled("\x1b_x"), std::vector<int>{'x'}) << "Alt+_ adds nothing; the next key stands";
  EXPECT_EQ(decodeSettled("\x1b_"), std::vector<int>{});
}

TEST(KeyDecoder, ARepliesDueWaitKeepsASplitReplyWhole) {
  // A reply whose first bytes came alone, its rest later than the Esc timeout.
  KeyDecoder decoder;
  decoder.repliesDue = 10.2;
  std::vector<int> entries;
  decodeTerminalKeys(decoder, "\x1b[", 10.0, entries);
  decodeTerminalKeys(decoder, {}, 10.1, entries);
  decodeTerminalKeys(decoder, "?63;4c", 10.15, entries);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(decoder.replies.sixel);
}

}  // namespace
