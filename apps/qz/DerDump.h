// The listing of `qz der dump`: one line per element with where it lies in the input and what it
// holds, for reading an encoding as a whole (the library's tree display shows a parsed tree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "der/QZDERText.h"  // EscapedText, the texts of the values

namespace qz::cli {

// One line per element, in the order of the encoding:
//
//   OFFSET: d=DEPTH hl=HEADER l=LENGTH cons|prim: <two spaces per depth>TAG  VALUE
//
// OFFSET counts from the input's first byte; HEADER is the byte count of tag and length, LENGTH
// that of the content ("inf" for the indefinite form, whose end-of-contents octets get a line
// "EOC" of their own). TAG is the universal type's name or "[n]", "[APPLICATION n]",
// "[PRIVATE n]". VALUE, for primitive elements only, is DERValueText (der/QZDERText.h): an OID
// as its dotted text and, for common identifiers, its name; strings and times as text (bytes
// that are not printable as \xNN); BOOLEAN and small INTEGER/ENUMERATED values as such; other
// contents as hex, at most 32 bytes of it followed by the full size.
//
// Exactly one element unless `all`, which lists elements one after the other to the end of the
// input. Raises EASN1Error naming the offset for anything that is not such a listing's input:
// an element that runs past its container, a bad length, trailing bytes (without `all`),
// nesting deeper than 256 levels.
//
// The listing is made as the bytes arrive, in memory that does not grow with the input: lines go
// to the sink as they are complete (in pieces of up to 64 KiB), so a fault is raised after the
// lines before it were given out. A fault that only the end of the input shows (an element
// longer than what follows it, trailing bytes) is raised by Finish; when the input's size is
// given, such a fault is found where the element begins, as in a listing of the whole input.
class DERLister {
 public:
  static constexpr size_t kUnknownSize = SIZE_MAX;
  DERLister(bool all, std::function<void(const std::string&)> sink, size_t size = kUnknownSize);
  void Update(const uint8_t* data, size_t size);
  void Finish();

 private:
  struct Frame {
    size_t start;         // offset of the element
    size_t contentStart;  // offset of its content
    uint32_t length;      // of the content, when definite
    bool indefinite;
  };

  void Header(uint8_t byte);
  void Line(size_t offset, size_t depth, size_t header, int64_t length, bool constructed, const std::string& name);
  void Value(const std::string& text);
  void ElementDone();
  void Settle();
  size_t Bound() const;
  void Flush(bool all);

  bool all_;
  std::function<void(const std::string&)> sink_;
  std::string out_;
  size_t total_;       // the input's size, or kUnknownSize
  size_t offset_ = 0;  // of the next byte
  std::vector<Frame> stack_;

  uint8_t header_[16] = {};
  size_t headerLen_ = 0;
  size_t start_ = 0;  // of the element being read

  bool inContent_ = false;
  size_t remaining_ = 0;
  size_t contentStart_ = 0;
  uint32_t contentLength_ = 0;
  bool valueStarted_ = false;
  std::optional<TDERValueText> value_;  // the one being read

  bool topDone_ = false;  // the one element is complete (or a fault waits for the end): what follows is counted
  size_t trailingFrom_ = 0;
  std::string tooLong_;  // a length of too many octets at the top, reported with the count that follows
};

// The whole listing of `data`, as DERLister makes it.
std::string DumpDER(const std::string& data, bool all);

}  // namespace qz::cli
