#include "tools/indexed_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// libpng reports errors by longjmp out of its calls. The two functions that
// hold the setjmp own no C++ object with a destructor, which the jump would
// skip: plain pointers and arrays only, each released on both ways out.

bool writePngStream(std::FILE* file, const png_byte* pixels, int width, int height, const png_color* colors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colors, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<std::size_t>(y) * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Where a picture named path goes: the file itself, or the file a link
// names; empty when that is something other than a regular file (a FIFO
// nobody reads would hold the writer for ever, a device would take the
// bytes) or cannot be looked at.
std::string pictureTarget(const char* path, struct stat& info) {
  if (lstat(path, &info) != 0) return errno == ENOENT ? path : "";
  std::string target = path;
  if (S_ISLNK(info.st_mode)) {
    char* resolved = realpath(path, nullptr);
    if (!resolved) return "";
    target = resolved;
    std::free(resolved);
    if (stat(target.c_str(), &info) != 0) return "";
  }
  return S_ISREG(info.st_mode) ? target : "";
}

// Written whole beside its name first, then renamed over it: a write that
// breaks off (a full disk) leaves the file that was there, or none.
bool writePngFile(const char* path, const png_byte* pixels, int width, int height, const png_color* colors) {
  struct stat info{};
  const std::string target = pictureTarget(path, info);
  if (target.empty()) return false;
  const bool replacing = info.st_mode != 0;
  std::string partial;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    partial = target + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The picture it replaces keeps its permissions.
  bool ok = !replacing || fchmod(fd, info.st_mode & 07777) == 0;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    ok = false;
  } else {
    ok = writePngStream(file, pixels, width, height, colors) && ok;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
  }
  if (ok) ok = std::rename(partial.c_str(), target.c_str()) == 0;
  if (!ok) unlink(partial.c_str());
  return ok;
}

// Reads a 320 x 200 8-bit indexed picture with 256 colours into pixels and colors.
bool readPngFile(const char* path, png_byte* pixels, png_color* colors) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(file);
    return false;
  }
  png_bytep rows[screenHeight];
  for (int y = 0; y < screenHeight; ++y) rows[y] = pixels + y * screenWidth;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  bool ok = png_get_image_width(png, info) == screenWidth && png_get_image_height(png, info) == screenHeight &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  png_colorp found = nullptr;
  int count = 0;
  if (ok) ok = png_get_PLTE(png, info, &found, &count) != 0 && count == 256;
  if (ok) {
    for (int i = 0; i < 256; ++i) colors[i] = found[i];
    png_read_image(png, rows);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace

bool writeIndexedPng(const std::string& path, const FrameBuffer& frame, const Palette& palette) {
  return writeScaledPng(path, frame, palette, 1);
}

bool writeScaledPng(const std::string& path, const FrameBuffer& frame, const Palette& palette, int factor) {
  if (factor < 1) return false;
  int width = screenWidth * factor;
  int height = screenHeight * factor;
  std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<std::size_t>(y) * width + x] = frame[(y / factor) * screenWidth + x / factor];
    }
  }
  png_color colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {palette[i].red, palette[i].green, palette[i].blue};
  return writePngFile(path.c_str(), pixels.data(), width, height, colors);
}

bool readIndexedPng(const std::string& path, FrameBuffer& frame, Palette& palette) {
  // Read aside, so that a picture that breaks off leaves frame and palette as they were.
  FrameBuffer pixels{};
  png_color colors[256];
  if (!readPngFile(path.c_str(), pixels.data(), colors)) return false;
  frame = pixels;
  for (int i = 0; i < 256; ++i) palette[i] = {colors[i].red, colors[i].green, colors[i].blue};
  return true;
}
