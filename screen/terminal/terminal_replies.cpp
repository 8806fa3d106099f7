/*
 * Reads terminal replies one byte at a time, keeping the state between bytes in the ReplyReader,
 * so a reply may arrive in pieces. The caller sets the reader's kind first; any kind but
 * privateCsi is read as APC. Results are stored only when a reply's end is recognised.
 */
#include "screen/terminal/terminal_replies.h"

namespace {

// Digits stop counting once a value reaches this, so it stays below ten million and cannot
// overflow an int.
constexpr int largestParameter = 1000000;

void endPrivateCsi(const ReplyReader& reader, TerminalReplies& replies, std::uint8_t final) {
  if (final == 'c') {
    replies.attributes = true;
    // The first parameter is the terminal's class; the features follow.
    for (int i = 1; i < reader.count && i < 6; ++i) {
      if (reader.params[i] == 4) replies.sixel = true;
    }
  } else if (final == 'S' && reader.count >= 4 && reader.params[0] == 2 && reader.params[1] == 0) {
    replies.sixelWidthLimit = reader.params[2];
    replies.sixelHeightLimit = reader.params[3];
  }
}

}  // namespace

bool readReplyByte(ReplyReader& reader, TerminalReplies& replies, std::uint8_t byte) {
  if (reader.kind == ReplyReader::Kind::privateCsi) {
    if (byte >= '0' && byte <= '9') {
      if (reader.count <= 6) {
        int& value = reader.params[reader.count - 1];
        if (value < largestParameter) value = value * 10 + (byte - '0');
      }
      return false;
    }
    if (byte == ';' || byte == ':') {
      // The count goes on past six, which makes the digits of later parameters drop out instead of
      // overrunning params.
      ++reader.count;
      return false;
    }
    if (byte >= 0x20 && byte <= 0x3F) return false;
    if (byte >= 0x40 && byte <= 0x7E) endPrivateCsi(reader, replies, byte);
    // Anything else breaks the sequence off.
    return true;
  }
  // APC: ends with ST (ESC \) or, from some terminals, BEL.
  if (reader.afterEsc) return true;
  if (byte == 0x1b) {
    reader.afterEsc = true;
    // Exactly two bytes must have come: OK passes, OKAY does not.
    if (reader.messageOk && reader.messageLength == 2) replies.kitty = true;
    return false;
  }
  if (byte == 0x07) {
    if (reader.messageOk && reader.messageLength == 2) replies.kitty = true;
    return true;
  }
  if (!reader.inMessage) {
    reader.inMessage = byte == ';';
    return false;
  }
  ++reader.messageLength;
  if (reader.messageLength == 1) reader.messageOk = byte == 'O';
  else if (reader.messageLength == 2) reader.messageOk = reader.messageOk && byte == 'K';
  return false;
}

// Height comes before width: 4;400;640 means 640 wide. A zero size keeps the earlier values.
void readWindowReport(TerminalReplies& replies, const int* params, int count) {
  if (count >= 3 && params[0] == 4 && params[1] > 0 && params[2] > 0) {
    replies.pixelHeight = params[1];
    replies.pixelWidth = params[2];
  }
}
