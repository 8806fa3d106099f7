/*
 * Plays the terminal's side of the image protocols, so that a test can read back what the written
 * bytes would show. feed gathers bytes, cuts them into whole escape sequences and hands device
 * control strings to sixel and application commands to kitty; it handles cursor moves and clearing
 * itself. Sixels are painted into the canvas, kitty images are kept apart, and at lays them over
 * the canvas when read. Breaches of the protocol are noted in fault, where a later one replaces an
 * earlier one.
 */
#include "tests/image_terminal.h"

#include <zlib.h>

#include <cctype>

#include "screen/terminal/sixel.h"

namespace {

// No sixel colour given in percents from 0 to 100 can equal this, as their components run 0, 3, 5,
// 8 and so on.
constexpr Rgb unpainted{1, 2, 3};

// Adding 50 rounds to the nearest value: 50 % gives 12800 / 100 = 128, and 100 % gives 255.
int componentOfPercent(int percent) { return (percent * 255 + 50) / 100; }

// Each digit adds six bits at the low end of value, and a byte is taken once eight are there: two
// digits make 12 bits, so one byte goes out and four bits wait. Padding and other characters are
// skipped, and bits left at the end are dropped.
std::string fromBase64(std::string_view text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    else continue;
    value = value << 6 | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 255);
    }
  }
  return out;
}

// Numbers separated by ';' from text, as many as there are.
std::vector<int> numbers(std::string_view text) {
  // Starting with one 0 means the result is never empty, so callers may read element 0 unchecked.
  // An empty field also reads 0: "5;;7" gives 5, 0, 7. Other characters are skipped.
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';') values.push_back(0);
    else if (std::isdigit(static_cast<unsigned char>(c))) values.back() = values.back() * 10 + (c - '0');
  }
  return values;
}

}  // namespace

// Shares componentOfPercent with the sixel parser, so expected colours are rounded exactly as the
// painted ones are.
Rgb throughSixel(Rgb color) {
  auto convert = [](std::uint8_t c) { return static_cast<std::uint8_t>(componentOfPercent(sixelPercent(c))); };
  return {convert(color.red), convert(color.green), convert(color.blue)};
}

// The initialisers build on each other, so the members must stay declared in this order. Division
// rounds down: 645 pixels over 80 columns give cells 8 wide and a canvas 640 wide. Neither columns
// nor rows may be 0.
ImageTerminalEmulator::ImageTerminalEmulator(const TerminalSize& size)
    : columns(size.columns), rows(size.rows), cellWidth(size.pixelWidth / size.columns),
      cellHeight(size.pixelHeight / size.rows),
      canvas(static_cast<std::size_t>(columns * cellWidth * rows * cellHeight), unpainted),
      painted(canvas.size(), false) {}

void ImageTerminalEmulator::feed(std::string_view bytes) {
  // A sequence may be split anywhere between calls. The handlers get views into pending, so it
  // must not change until the loop is done.
  pending += bytes;
  std::size_t i = 0;
  while (i < pending.size()) {
    // Plain text is passed over; it neither paints nor moves the cursor.
    if (pending[i] != '\x1b') {
      ++i;
      continue;
    }
    if (i + 1 >= pending.size()) break;
    char kind = pending[i + 1];
    if (kind == 'P' || kind == '_') {
      std::size_t end = pending.find("\x1b\\", i + 2);
      // Without its terminator the string stays in pending from its Esc on, and is looked at again
      // with the next bytes.
      if (end == std::string::npos) break;
      std::string_view body(pending.data() + i + 2, end - i - 2);
      if (kind == 'P') sixel(body);
      else kitty(body);
      i = end + 2;
      continue;
    }
    if (kind != '[') {
      i += 2;
      continue;
    }
    std::size_t k = i + 2;
    while (k < pending.size() && (static_cast<unsigned char>(pending[k]) < 0x40 || pending[k] > 0x7E)) ++k;
    if (k >= pending.size()) break;
    std::vector<int> params = numbers(std::string_view(pending.data() + i + 2, k - i - 2));
    if (pending[k] == 'H') {
      // Positions count from 1, and a missing or zero one means 1, so a bare "H" goes to the top
      // left cell.
      row = params[0] ? params[0] : 1;
      column = params.size() > 1 && params[1] ? params[1] : 1;
    } else if (pending[k] == 'J' && params[0] == 2) {
      // Clearing counts as painting in black. Kitty images stay as they are.
      std::fill(canvas.begin(), canvas.end(), Rgb{0, 0, 0});
      std::fill(painted.begin(), painted.end(), true);
    }
    i = k + 1;
  }
  // Drops what was handled and keeps an unfinished sequence for the next call.
  pending.erase(0, i);
}

void ImageTerminalEmulator::sixel(std::string_view body) {
  std::size_t q = body.find('q');
  if (q == std::string_view::npos) return;
  std::vector<int> params = numbers(body.substr(0, q));
  // Zero bits below leave the canvas untouched, which is what a second parameter of 1 asks for.
  if (params.size() < 2 || params[1] != 1) fault = "a sixel image without transparent blanks";
  int width = columns * cellWidth;
  int height = rows * cellHeight;
  int originX = (column - 1) * cellWidth;
  int y = (row - 1) * cellHeight;
  int x = 0;
  // Registers last for one image, so each image must define the colours it uses.
  std::map<int, Rgb> registers;
  int color = 0;
  std::size_t i = q + 1;
  // Without a digit this returns 0 and does not advance, so the callers step over the other
  // characters themselves.
  auto number = [&] {
    int value = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) value = value * 10 + (body[i++] - '0');
    return value;
  };
  while (i < body.size()) {
    char c = body[i];
    if (c == '"') {
      ++i;
      // The raster attributes are read past and have no effect.
      for (int k = 0; k < 4 && i < body.size(); ++k) {
        number();
        if (i < body.size() && body[i] == ';') ++i;
      }
    } else if (c == '#') {
      ++i;
      // "#5" selects register 5; "#5;2;100;0;50" also defines it, as (255, 0, 128).
      color = number();
      if (i < body.size() && body[i] == ';') {
        ++i;
        int space = number();
        int v[3] = {0, 0, 0};
        for (int& component : v) {
          if (i < body.size() && body[i] == ';') ++i;
          component = number();
        }
        if (space != 2) fault = "a colour not given as RGB";
        registers[color] = {static_cast<std::uint8_t>(componentOfPercent(v[0])),
                            static_cast<std::uint8_t>(componentOfPercent(v[1])),
                            static_cast<std::uint8_t>(componentOfPercent(v[2]))};
      }
    } else if (c == '$') {
      // Goes back to the start of the same band of six rows, so that another colour can be added
      // to it.
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      y += 6;
      ++i;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      // A repeat such as "!12~" paints twelve columns; a sixel without one paints a single column.
      int count = 1;
      if (c == '!') {
        ++i;
        count = number();
        if (i >= body.size()) break;
        c = body[i];
      }
      ++i;
      // The lowest bit is the top row: 'A' is 65 - 63 = 2, the second row alone, and '~' is 63,
      // all six.
      int bits = c - '?';
      if (bits && !registers.count(color)) fault = "a colour register used undefined";
      for (int n = 0; n < count; ++n, ++x) {
        for (int k = 0; k < 6; ++k) {
          if (!(bits >> k & 1)) continue;
          int px = originX + x, py = y + k;
          if (px >= width || py >= height) {
            fault = "a sixel pixel outside the terminal";
            continue;
          }
          std::size_t at = static_cast<std::size_t>(py) * width + px;
          canvas[at] = registers[color];
          painted[at] = true;
        }
      }
    } else {
      ++i;
    }
  }
}

void ImageTerminalEmulator::kitty(std::string_view body) {
  if (body.empty() || body[0] != 'G') return;
  std::size_t semicolon = body.find(';');
  std::string_view control = body.substr(1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1);
  std::string_view payload = semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
  // Keys kept from an earlier chunk mean that this command continues it.
  bool continuing = !kittyKeys.empty();
  std::map<char, int> keys;
  std::size_t at = 0;
  while (at < control.size()) {
    std::size_t comma = control.find(',', at);
    std::string_view item = control.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (item.size() >= 3 && item[1] == '=') {
      // Numbers are stored as such and letters as their character code: "s=320" gives 320, "o=z"
      // gives 'z'.
      keys[item[0]] = std::isdigit(static_cast<unsigned char>(item[2])) ? numbers(item.substr(2))[0] : item[2];
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // The first chunk's keys hold for the whole transfer; of a later chunk's keys only m matters.
  if (!continuing) kittyKeys = keys;
  kittyData += fromBase64(payload);
  if (keys.count('m') && keys['m'] == 1) return;
  keys = kittyKeys;
  // The gathered state is cleared before the checks, so a command refused below leaves nothing for
  // the next one to continue.
  kittyKeys.clear();
  std::string data = std::move(kittyData);
  kittyData.clear();
  char action = keys.count('a') ? static_cast<char>(keys['a']) : 't';
  if (action == 'd') {
    kittyImages.clear();
    return;
  }
  // A key that was not sent reads as 0 here and below, because the map's operator[] inserts it.
  if (keys['q'] != 2) fault = "a kitty command that asks for a response";
  int width = keys['s'], height = keys['v'];
  std::vector<Rgb> pixels;
  if (keys['o'] == 'z') {
    std::string raw(static_cast<std::size_t>(width) * height * 3, '\0');
    uLongf length = static_cast<uLongf>(raw.size());
    // length goes in as the buffer's room and comes out as the bytes written, so both too much and
    // too little data are faults.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK || length != raw.size()) {
      fault = "kitty data that does not inflate to its size";
      return;
    }
    data = raw;
  }
  if (keys['f'] != 24 || data.size() != static_cast<std::size_t>(width) * height * 3) {
    fault = "kitty data that is not RGB of its size";
    return;
  }
  for (std::size_t p = 0; p < data.size(); p += 3) {
    pixels.push_back({static_cast<std::uint8_t>(data[p]), static_cast<std::uint8_t>(data[p + 1]),
                      static_cast<std::uint8_t>(data[p + 2])});
  }
  KittyImage& image = kittyImages[keys['i']];
  if (action == 'T') {
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    if (keys['X'] >= cellWidth || keys['Y'] >= cellHeight) fault = "a kitty offset beyond its cell";
    // With cells 8 wide, column 3 and X = 5 give pixel 2 * 8 + 5 = 21.
    image.x = (column - 1) * cellWidth + keys['X'];
    image.y = (row - 1) * cellHeight + keys['Y'];
    if (keys['C'] != 1) fault = "a kitty placement that moves the cursor";
  } else if (action == 'f') {
    int left = keys['x'], top = keys['y'];
    // An id not seen before has just been created with width 0, so updating it is a fault.
    if (image.width == 0 || left + width > image.width || top + height > image.height) {
      fault = "a kitty frame update outside its image";
      return;
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.pixels[(top + y) * image.width + left + x] = pixels[y * width + x];
  } else {
    fault = std::string("a kitty action ") + action;
  }
}

// Where placed images overlap, the one with the lowest id shows, as the map is walked in order of
// id. Outside them x and y must lie on the canvas.
Rgb ImageTerminalEmulator::at(int x, int y) const {
  for (const auto& [id, image] : kittyImages) {
    if (image.x < 0 || x < image.x || y < image.y || x >= image.x + image.width || y >= image.y + image.height) continue;
    return image.pixels[(y - image.y) * image.width + (x - image.x)];
  }
  return canvas[static_cast<std::size_t>(y) * columns * cellWidth + x];
}

bool ImageTerminalEmulator::picture(const ImagePlacement& place, std::vector<Rgb>& out) {
  out.assign(screenWidth * screenHeight, unpainted);
  const int f = place.factor;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      // The block's top left pixel sets the colour the others must match. With factor 2 and left
      // 16, picture column 3 covers canvas columns 22 and 23.
      Rgb color = at(place.left + x * f, place.top + y * f);
      for (int dy = 0; dy < f; ++dy)
        for (int dx = 0; dx < f; ++dx)
          if (!(at(place.left + x * f + dx, place.top + y * f + dy) == color)) {
            fault = "the block of pixel " + std::to_string(x) + ", " + std::to_string(y) + " is not one colour";
            return false;
          }
      out[y * screenWidth + x] = color;
    }
  }
  return true;
}
