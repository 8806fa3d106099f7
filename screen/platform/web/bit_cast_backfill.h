#pragma once
// std::bit_cast for Emscripten's libc++ 13, which lacks it: the builtin it
// is made of elsewhere. Included ahead of every file of the browser build.
#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
