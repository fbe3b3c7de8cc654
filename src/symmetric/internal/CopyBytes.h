// The symmetric frame's copy of a message into the result stream.
#pragma once

#include <cstdint>
#include <cstring>

namespace qz::detail {

// memcpy, but in pieces when the destination lies a few bytes past a multiple of 4 KiB from the
// source, as a result stream allocated right after the caller's buffer does: the C library's
// string-move copy of large sizes runs 30 times slower there (5 us for 16 KiB here), while its
// copy of 2 KiB or less, which it does by vector loads and stores, does not notice. The pieces
// go through memmove because the compiler expands a memcpy of a constant size inline, into the
// same kind of string move.
inline void CopyBytes(uint8_t* To, const uint8_t* From, uint32_t Size) {
  // A short message (the most common one) in two overlapping moves of a known size, without the
  // call: the same bytes, in a few nanoseconds less per operation.
  if (Size >= 16 && Size <= 64) {
    if (Size >= 32) {
      std::memcpy(To, From, 32);
      std::memcpy(To + Size - 32, From + Size - 32, 32);
    } else {
      std::memcpy(To, From, 16);
      std::memcpy(To + Size - 16, From + Size - 16, 16);
    }
    return;
  }
  constexpr uint32_t kPiece = 2048;
  const uintptr_t apart = (reinterpret_cast<uintptr_t>(To) - reinterpret_cast<uintptr_t>(From)) & 4095;
  if (apart != 0 && apart < 64)
    for (; Size > kPiece; Size -= kPiece, To += kPiece, From += kPiece) std::memmove(To, From, kPiece);
  if (Size) std::memcpy(To, From, Size);
}

}  // namespace qz::detail
