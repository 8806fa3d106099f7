#include "screen/terminal/kitty_image.h"

#ifdef PIGMENT_HAS_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <vector>

#include "screen/terminal/escapes.h"

namespace {

// The image's id: the program's only one.
constexpr int kittyImageId = 1;

// The protocol's largest chunk of base64 per escape sequence.
constexpr std::size_t chunkSize = 4096;

// The payload's format keys: RGB, compressed where zlib is at hand.
#ifdef PIGMENT_HAS_ZLIB
constexpr char format[] = "f=24,o=z";
#else
constexpr char format[] = "f=24";
#endif

// The RGB bytes of one picture row at the factor.
std::size_t rawRowBytes(int factor) { return static_cast<std::size_t>(screenWidth) * 3 * factor * factor; }

// Rows first..last as RGB at the factor, compressed where zlib is at hand.
std::vector<unsigned char> compressedRows(const FrameBuffer& frame, const Palette& palette, int first, int last,
                                          int factor) {
  const std::size_t lineBytes = static_cast<std::size_t>(screenWidth) * factor * 3;
  std::vector<unsigned char> raw(rawRowBytes(factor) * static_cast<std::size_t>(last - first + 1));
  unsigned char* at = raw.data();
  for (int y = first; y <= last; ++y) {
    unsigned char* rowStart = at;
    for (int x = 0; x < screenWidth; ++x) {
      const Rgb& color = palette[frame[y * screenWidth + x]];
      for (int k = 0; k < factor; ++k) {
        *at++ = color.red;
        *at++ = color.green;
        *at++ = color.blue;
      }
    }
    for (int k = 1; k < factor; ++k, at += lineBytes) std::copy(rowStart, rowStart + lineBytes, at);
  }
#ifdef PIGMENT_HAS_ZLIB
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(length);
  // Level 6 sends the title in about 40 % of the bytes of level 1.
  if (compress2(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(length);
  return packed;
#else
  return raw;
#endif
}

void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < size; i += 3) {
    unsigned value = static_cast<unsigned>(data[i]) << 16;
    if (i + 1 < size) value |= static_cast<unsigned>(data[i + 1]) << 8;
    if (i + 2 < size) value |= data[i + 2];
    out += digits[(value >> 18) & 63];
    out += digits[(value >> 12) & 63];
    out += i + 1 < size ? digits[(value >> 6) & 63] : '=';
    out += i + 2 < size ? digits[value & 63] : '=';
  }
}

// One command whose keys are given, its payload in chunks; responses off (q=2).
void appendCommand(std::string& out, const std::string& keys, const std::vector<unsigned char>& payload) {
  std::string encoded;
  appendBase64(encoded, payload.data(), payload.size());
  std::size_t sent = 0;
  do {
    std::size_t size = std::min(chunkSize, encoded.size() - sent);
    bool more = sent + size < encoded.size();
    out += "\x1b_G";
    if (sent == 0) out += keys + ",q=2,";
    out += more ? "m=1;" : "m=0;";
    out.append(encoded, sent, size);
    out += "\x1b\\";
    sent += size;
  } while (sent < encoded.size());
}

void appendKey(std::string& keys, const char* name, int value) {
  if (!keys.empty()) keys += ',';
  keys += name;
  keys += '=';
  appendDecimal(keys, value);
}

// kitty 0.26 shows a frame edit that comes in several chunks stretched over
// the whole image until its last chunk: rows go in bands that fit one chunk.
constexpr std::size_t chunkPayload = chunkSize / 4 * 3;

// The payload bytes of the bands sent, before and after compression.
struct BandBytes {
  std::size_t raw = 0;
  std::size_t packed = 0;
};

// Rows first..last as one frame edit; a band too large for one chunk is
// split again by its own compression.
void appendBand(std::string& out, const FrameBuffer& frame, const Palette& palette, int first, int last,
                const ImagePlacement& at, BandBytes& bytes) {
  std::vector<unsigned char> payload = compressedRows(frame, palette, first, last, at.factor);
  const auto rows = static_cast<std::size_t>(last - first + 1);
  if (payload.size() > chunkPayload && last > first) {
    const int band = static_cast<int>(std::max<std::size_t>(1, rows * chunkPayload / payload.size()));
    for (int y = first; y <= last; y += band) appendBand(out, frame, palette, y, std::min(last, y + band - 1), at, bytes);
    return;
  }
  bytes.raw += rows * rawRowBytes(at.factor);
  bytes.packed += payload.size();
  // Frame 1, the image itself, edited in place.
  std::string keys = std::string("a=f,r=1,") + format;
  appendKey(keys, "i", kittyImageId);
  appendKey(keys, "x", 0);
  appendKey(keys, "y", first * at.factor);
  appendKey(keys, "s", screenWidth * at.factor);
  appendKey(keys, "v", (last - first + 1) * at.factor);
  appendCommand(out, keys, payload);
}

}  // namespace

void appendKittyPicture(std::string& out, const FrameBuffer& frame, const Palette& palette,
                        const ImagePlacement& at) {
  const int cellRow = at.top / at.cellHeight;
  const int cellColumn = at.left / at.cellWidth;
  appendCursorTo(out, cellRow + 1, cellColumn + 1);
  std::string keys = std::string("a=T,") + format;
  appendKey(keys, "i", kittyImageId);
  appendKey(keys, "s", screenWidth * at.factor);
  appendKey(keys, "v", screenHeight * at.factor);
  appendKey(keys, "X", at.left - cellColumn * at.cellWidth);
  appendKey(keys, "Y", at.top - cellRow * at.cellHeight);
  // The cursor stays where it was.
  keys += ",C=1";
  appendCommand(out, keys, compressedRows(frame, palette, 0, screenHeight - 1, at.factor));
}

void appendKittyRows(std::string& out, const FrameBuffer& frame, const Palette& palette, int first, int last,
                     const ImagePlacement& at, double& packedShare) {
  // Each band compressed once, sized by the last edit's compression.
  int band = last - first + 1;
  if (packedShare > 0) {
    double rows = chunkPayload / (static_cast<double>(rawRowBytes(at.factor)) * packedShare);
    band = static_cast<int>(std::clamp(rows, 1.0, static_cast<double>(band)));
  }
  BandBytes bytes;
  for (int y = first; y <= last; y += band) appendBand(out, frame, palette, y, std::min(last, y + band - 1), at, bytes);
  if (bytes.raw > 0) packedShare = static_cast<double>(bytes.packed) / static_cast<double>(bytes.raw);
}

void appendKittyDeletion(std::string& out) { out += "\x1b_Ga=d,d=A,q=2\x1b\\"; }
