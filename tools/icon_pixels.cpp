// icon-pixels: the window's icon, an RGBA PNG, made into C++ source that
// defines what screen/window_icon.h declares. Run at build time.
//   icon-pixels IN.png OUT.cpp
#include <png.h>

#include <cstdio>
#include <vector>

// Decodes the PNG with libpng's simplified API into one RGBA byte buffer, then prints that buffer
// as a C++ array of ARGB words with its width and height. An empty buffer is the single failure
// signal: both a failed header read and a failed pixel read leave it empty. The output file is
// opened after the picture has decoded, so an unreadable input leaves an existing output
// untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon-pixels IN.png OUT.cpp\n");
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<png_byte> rgba;
  if (png_image_begin_read_from_file(&image, argv[1])) {
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
  }
  if (rgba.empty()) {
    std::fprintf(stderr, "icon-pixels: cannot read %s: %s\n", argv[1], image.message);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "icon-pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Made from %s at build time by icon-pixels.\n#include \"screen/window_icon.h\"\n\n", argv[1]);
  std::fprintf(out, "const int windowIconWidth = %u;\nconst int windowIconHeight = %u;\n", image.width, image.height);
  std::fprintf(out, "const std::uint32_t windowIconPixels[] = {");
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // Red 0x12, green 0x34, blue 0x56 and alpha 0xff become 0xff123456. Bytes promote to int,
    // which a shift by 24 could overflow, hence the casts.
    unsigned long argb = static_cast<unsigned long>(rgba[i + 3]) << 24 | static_cast<unsigned long>(rgba[i]) << 16 |
                         static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2];
    std::fprintf(out, "%s0x%08lx,", i % 32 == 0 ? "\n    " : " ", argb);
  }
  std::fprintf(out, "\n};\n");
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "icon-pixels: cannot write %s\n", argv[2]);
    return 1;
  }
}
