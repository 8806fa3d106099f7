/*
 * Asks the terminal which images it shows by writing queries and feeding the bytes that come back
 * to the key decoder until the attributes reply or the timeout. Keys decoded meanwhile wait in a
 * local list and are pushed once the loop ends.
 */
#include "screen/terminal/terminal_query.h"

#include <vector>

namespace {

// A 1 x 1 image queried, never shown (a=q); then the attributes.
constexpr char kittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char pixelSizeQuery[] = "\x1b[14t";
constexpr char sixelLimitQuery[] = "\x1b[?2;4;0S";
constexpr char attributesQuery[] = "\x1b[c";

}  // namespace

void askPixelSize() { platformWriteTerminal(pixelSizeQuery); }

// The decoder's attributes flag must be false on entry, or the loop below ends before reading
// anything.
TerminalImages askTerminalImages(KeyDecoder& decoder, TerminalImages told) {
  bool asking = told == TerminalImages::unknown;
  bool pixelsUnknown = platformTerminalSize().pixelWidth <= 0;
  if (!asking && (told == TerminalImages::none || !pixelsUnknown)) return told;
  if (asking) platformWriteTerminal(kittyQuery);
  if (pixelsUnknown) askPixelSize();
  if (asking) platformWriteTerminal(sixelLimitQuery);
  // This reply ends the loop, so a question written after it could go unanswered in time.
  platformWriteTerminal(attributesQuery);
  double start = platformClockSeconds();
  decoder.repliesDue = start + queryTimeout;
  std::vector<int> keys;
  char typed[256];
  while (!decoder.replies.attributes) {
    double now = platformClockSeconds();
    if (now - start >= queryTimeout) break;
    std::size_t count = platformReadTerminal(typed, sizeof typed);
    decodeTerminalKeys(decoder, std::string_view(typed, count), now, keys);
    // Sleeps only for what is left: 0.05 s in, at most 0.15 s.
    if (count == 0) platformWaitForInput(queryTimeout - (now - start));
  }
  // The attributes come last: no reply is still on its way.
  if (decoder.replies.attributes) decoder.repliesDue = 0;
  for (int key : keys) pushKey(key);
  if (!asking) return told;
  if (decoder.replies.kitty) return TerminalImages::kitty;
  if (decoder.replies.sixel) return TerminalImages::sixel;
  return TerminalImages::none;
}
