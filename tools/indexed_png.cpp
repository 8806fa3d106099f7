#include "tools/indexed_png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool writePng(const std::string& path, int width, int height, const std::vector<png_bytep>& rows,
              const Palette& palette) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by longjmp; nothing here owns memory across it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {palette[i].red, palette[i].green, palette[i].blue};
  png_set_PLTE(png, info, colors, 256);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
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
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * width;
  return writePng(path, width, height, rows, palette);
}

bool readIndexedPng(const std::string& path, FrameBuffer& frame, Palette& palette) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  bool ok = png_get_image_width(png, info) == screenWidth && png_get_image_height(png, info) == screenHeight &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  png_colorp colors = nullptr;
  int count = 0;
  if (ok) ok = png_get_PLTE(png, info, &colors, &count) != 0 && count == 256;
  if (ok) {
    for (int i = 0; i < 256; ++i) palette[i] = {colors[i].red, colors[i].green, colors[i].blue};
    std::vector<png_bytep> rows(screenHeight);
    for (int y = 0; y < screenHeight; ++y) rows[y] = frame.data() + y * screenWidth;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}
