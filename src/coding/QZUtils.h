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
#include <cstddef>
#include <cstdint>
#include <string>

#include "coding/QZUtilsPEM.h"
#include "coding/QZUtilsText.h"

namespace qz {

class TStrings;
class TStream;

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

// Hex lines: digit pairs separated by one space, PairsPerLine pairs a line (a count <= 0 means
// 16), the last line holding the rest. In streams and files every line ends with CR LF, the last
// one included. Reading hex lines keeps every letter and digit and drops everything else.

// Clears Strings, then adds the hex lines of the bytes. Null Data or a count <= 0 adds none.
void BytesToHexStrings(const void* Data, int32_t Count, TStrings& Strings, int32_t PairsPerLine = 16);
// Clears Strings, then adds hex lines of the string's characters taken two at a time as they
// stand (neither validated nor case-changed); an odd last digit is a group of its own.
void HexStrToHexStrings(const std::string& Hex, TStrings& Strings, int32_t PairsPerLine = 16);
// Every "0"-"9", "A"-"Z", "a"-"z" of the lines, in order; all else dropped. Letters beyond "F"
// stay (the later conversion rejects them).
std::string HexStringsToHexStr(const TStrings& Strings);
// True when every character of the lines (and the line ends) is a code 1..32, a digit, ":" or
// a hex letter; true for no lines.
bool AreHexLines(const TStrings& Strings);

// Hex lines of 16 pairs of the bytes, at the stream's current position.
void BytesToHexStream(const void* Data, int32_t Count, bool Reverse, TStream& Stream);
// Hex string of the stream's whole content, whatever its position; leaves it at the end.
std::string StreamToHexStr(TStream& Stream);
// HexStringsToHexStr of the text from the stream's current position to its end.
std::string HexStreamToHexStr(TStream& Stream);
// The bytes of the hex string at the stream's current position (nothing is written when the
// hex string is invalid).
void HexStrToStream(TStream& Stream, const std::string& Hex);
// HexStrToHexStrings lines of 16 pairs, each ending CR LF, at the current position.
void HexStrToHexStream(TStream& Stream, const std::string& Hex);

// Hex text in pieces, for inputs of any size in flat memory: each Update appends to Out what its
// piece completes and Finish the rest; then the coder starts anew. Any split of the input gives
// what the whole-text functions give for the whole, errors included.

// Hex lines of PairsPerLine upper-case pairs (a count <= 0 means 16), each followed by LineEnd,
// the last line holding the rest: the text of BytesToHexStrings with LineEnd after every line.
class THexLinesEncoder final {
 public:
  explicit THexLinesEncoder(int32_t PairsPerLine = 16, std::string LineEnd = "\r\n");
  // Whole lines; the bytes of an unfinished line wait for the next piece.
  void Update(const void* Data, size_t Size, std::string& Out);
  // The last, shorter line, if any.
  void Finish(std::string& Out);

 private:
  void Line(const uint8_t* bytes, size_t count, std::string& Out) const;
  size_t perLine_;
  std::string lineEnd_;
  std::string carry_;
};

// The bytes of free hex text, as HexStrToStr(HexStringsToHexStr(lines)) reads it: every letter
// and digit kept, all else dropped, the kept characters taken two at a time; a pair that is not
// two hex digits raises EConvertError naming it, and an odd last digit reads as if a "0"
// followed it. On such a pair nothing of the piece being decoded is appended.
class THexTextDecoder final {
 public:
  void Update(const void* Text, size_t Size, std::string& Out);
  void Finish(std::string& Out);

 private:
  char pending_ = 0;  // the first digit of an unfinished pair, or 0
  std::string kept_;
};

// Binary value files hold the raw bytes; hex files hold hex lines of 16 pairs. Saving creates
// or truncates the file, after the hex string has been converted (an invalid one leaves an
// existing file as it was).
std::string LoadHexStrFromFile(const std::string& FileName);
std::string LoadHexStrFromHexFile(const std::string& FileName);
void SaveHexStrToFile(const std::string& FileName, const std::string& Hex);
void SaveHexStrToHexFile(const std::string& FileName, const std::string& Hex);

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
// Hex lines of the characters (taken two at a time as they stand), each line followed by
// `LineEnd`.
std::string HexLinesText(const char* Hex, size_t HexLen, int32_t PairsPerLine, const char* LineEnd);
// The letters and digits of a text, in order.
std::string KeepAlphaNumeric(const char* Text, size_t Len);
}  // namespace detail

}  // namespace qz
