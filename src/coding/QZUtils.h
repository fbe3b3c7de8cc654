// Hex strings and byte conversions: the text form in which keys, initial vectors, digests,
// signatures, big numbers and DER codes cross the library's boundary.
//
// A hex string is two hexadecimal digits per byte, first byte first, no separators. The
// library writes upper-case digits and reads either case. With `Reverse` the first digit pair
// is the last byte (a little-endian number in the buffer reads most significant byte first).
// An odd-length hex string stands for (length + 1) / 2 bytes: read as if a "0" followed it, or,
// with `Reverse`, as if a "0" preceded it ("ABC" is AB C0, or reversed the number 0x0ABC).
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "coding/QZUtilsText.h"  // the unit's identifier, time and list texts

namespace qz {

// Two upper-case digits per byte. A null pointer or a count <= 0 gives "".
std::string BytesToHexStr(const void* Data, int32_t Count, bool Reverse = false);

// Writes HexStrNeedsBytes(Hex) bytes at Data. A pair that is not two hex digits raises
// EConvertError naming it; the bytes before it are already written. No other character is
// accepted (free text goes through HexStringsToHexStr first). Null Data or "" writes nothing.
void HexStrToBytes(const std::string& Hex, void* Data, bool Reverse = false);

// (length + 1) / 2.
int32_t HexStrNeedsBytes(const std::string& Hex);

// True when every character is a hex digit of either case; true for "".
bool IsHexStr(const std::string& S);

// Count bytes copied from Data (reversed when asked). A null pointer or a count <= 0 gives "".
std::string BytesToStr(const void* Data, int32_t Count, bool Reverse = false);

std::string StrToHexStr(const std::string& S, bool Reverse = false);
std::string HexStrToStr(const std::string& Hex, bool Reverse = false);

// Big-endian accumulation of the bytes; of more than four bytes only the last four count.
int32_t BytesToInt(const void* Data, int32_t Count);

// -1, 0 or 1 from the first differing byte, compared unsigned. Null pointers or a count <= 0
// give 0.
int CompareBytes(const void* A, const void* B, int32_t Count);

// Dest[i] := Source[Count - 1 - i]. The two must not overlap; null pointers or a count <= 0 do
// nothing.
void CopyReverse(const void* Source, void* Dest, int32_t Count);

// Rotations; the count is taken modulo the width (0 and the width return the value).
inline uint32_t ROTATE_LEFT(uint32_t Value, uint32_t Count) { return std::rotl(Value, static_cast<int>(Count & 31)); }
inline uint32_t ROTATE_RIGHT(uint32_t Value, uint32_t Count) { return std::rotr(Value, static_cast<int>(Count & 31)); }
inline uint16_t ROTATE_L16(uint16_t Value, uint16_t Count) { return std::rotl(Value, static_cast<int>(Count & 15)); }
inline uint16_t ROTATE_R16(uint16_t Value, uint16_t Count) { return std::rotr(Value, static_cast<int>(Count & 15)); }

namespace detail {
// Size-unbounded cores of the functions above, shared with the Base64 and stream forms.
// HexDecode writes (HexLen + 1) / 2 bytes and raises as HexStrToBytes does.
void HexEncode(const uint8_t* In, size_t Count, bool Reverse, char* Out);
void HexDecode(const char* Hex, size_t HexLen, bool Reverse, uint8_t* Out);
}  // namespace detail

}  // namespace qz
