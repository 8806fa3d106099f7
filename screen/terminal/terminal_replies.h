#pragma once
// What a terminal answers to the questions the layer asks when it takes it:
// its primary device attributes, the kitty graphics query, its pixel size.
// The key decoder reads these replies; they never become keys.
#include <cstdint>

// What the replies told so far.
struct TerminalReplies {
  // The device attributes came: a terminal answers them after the questions before.
  bool attributes = false;
  // Attribute 4 among them.
  bool sixel = false;
  // The kitty graphics query was answered OK.
  bool kitty = false;
  // CSI 4 ; height ; width t: the text area in pixels.
  int pixelWidth = 0;
  int pixelHeight = 0;
  // XTSMGRAPHICS: the largest sixel image.
  int sixelWidthLimit = 0;
  int sixelHeightLimit = 0;
};

// A reply being read: CSI ? ... final, or APC G ... ST. Any length; only the
// first few parameters are kept.
struct ReplyReader {
  enum class Kind : std::uint8_t { none, privateCsi, kittyApc };
  Kind kind = Kind::none;
  int params[6] = {};
  int count = 1;
  // APC: past the ';' that ends the keys, the message bytes seen, whether it reads OK.
  bool inMessage = false;
  int messageLength = 0;
  bool messageOk = false;
  bool afterEsc = false;
  double since = 0;
};

// How long a reply's bytes may straggle before what came counts as lost.
constexpr double replyTimeout = 0.5;

// Takes one byte of the reply under way; true once it ended (its meaning,
// if any, is then in replies).
bool readReplyByte(ReplyReader& reader, TerminalReplies& replies, std::uint8_t byte);

// The parameters of CSI ... t (4 ; height ; width: the pixel size).
void readWindowReport(TerminalReplies& replies, const int* params, int count);
