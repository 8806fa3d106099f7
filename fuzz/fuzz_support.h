#pragma once
// What every fuzz target shares: the one entry point, a reader that turns the
// fuzzer's bytes into arguments, and the check that stops at a broken rule.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Names the broken rule and aborts, so that libFuzzer keeps the input.
inline void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken rule: %s\n", rule);
  std::abort();
}

// A key entry: a character 0-255, or an extended code as 257-511.
inline bool isEntry(int entry) { return (entry >= 0 && entry <= 255) || (entry >= 257 && entry <= 511); }

// Takes values off the front of the input; past its end every value is 0.
struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;

  bool empty() const { return size == 0; }

  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }

  bool flag() { return (byte() & 1) != 0; }

  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | byte();
    return value;
  }

  // Mostly values near the range that means something (low .. low + 63),
  // sometimes the extremes or any 32 bits.
  int integer(int low) {
    std::uint8_t mode = byte();
    if (mode < 192) return low + (mode & 63);
    if (mode < 208) return INT32_MIN;
    if (mode < 224) return INT32_MAX;
    return static_cast<int>(word());
  }

  // Values that matter to arithmetic on floats, screen coordinates, or any 32 bits.
  float real() {
    static constexpr float special[] = {
        0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, 3.14159265f, 6.2831853f, -6.2831853f,
        std::bit_cast<float>(0x40C90FDCu),  // one step past 2 pi: the closed ellipse
        160.0f, 100.0f, 319.5f, 199.5f, 320.0f, 200.0f, -160.0f,
        65535.0f, 65536.0f, 65537.0f, 1048576.0f, 1048577.0f, 1e9f, 1e30f, -1e30f,
        1.17549435e-38f, 1e-45f, -1e-45f, 1e-20f, 3.40282347e38f, -3.40282347e38f,
        std::bit_cast<float>(0x7F800000u), std::bit_cast<float>(0xFF800000u),
        std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0xFFC00001u),
    };
    std::uint8_t mode = byte();
    if (mode < 64) return special[mode % (sizeof special / sizeof special[0])];
    if (mode < 128) return std::bit_cast<float>(word());
    if (mode < 192) return static_cast<float>(byte()) * 1.25f - 0.5f * static_cast<float>(mode & 1);
    return static_cast<float>(static_cast<std::int16_t>(byte() << 8 | byte())) / 16.0f;
  }

  // Up to `most` bytes, their number from the input.
  std::string text(std::size_t most) {
    std::size_t length = byte() % (most + 1);
    if (length > size) length = size;
    std::string taken(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return taken;
  }
};
