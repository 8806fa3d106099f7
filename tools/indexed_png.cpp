#include "tools/indexed_png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by longjmp out of its calls. The two functions that
// hold the setjmp own no C++ object with a destructor, which the jump would
// skip: plain pointers and arrays only, each released on both ways out.

bool writePngFile(const char* path, const png_byte* pixels, int width, int height, const png_color* colors) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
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
  bool flushed = std::fflush(file) == 0;
  return std::fclose(file) == 0 && flushed;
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
