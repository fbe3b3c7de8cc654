// The listing of `qz der dump`: one line per element with where it lies in the input and what it
// holds, for reading an encoding as a whole (the library's tree display shows a parsed tree).
#pragma once

#include <string>

#include "der/QZDERText.h"  // EscapedText, the texts of the values

namespace qz::cli {

// One line per element, in the order of the encoding:
//
//   OFFSET: d=DEPTH hl=HEADER l=LENGTH cons|prim: <two spaces per depth>TAG  VALUE
//
// OFFSET counts from the input's first byte; HEADER is the byte count of tag and length, LENGTH
// that of the content ("inf" for the indefinite form, whose end-of-contents octets get a line
// "EOC" of their own). TAG is the universal type's name or "[n]", "[APPLICATION n]",
// "[PRIVATE n]". VALUE, for primitive elements only: an OID as its dotted text and, for common
// identifiers, its name; strings and times as text (bytes that are not printable as \xNN);
// BOOLEAN and small INTEGER/ENUMERATED values as such; other contents as hex, at most 32 bytes
// of it followed by the full size.
//
// Exactly one element unless `all`, which lists elements one after the other to the end of the
// input. Raises EASN1Error naming the offset for anything that is not such a listing's input:
// an element that runs past its container, a bad length, trailing bytes (without `all`),
// nesting deeper than 256 levels.
std::string DumpDER(const std::string& data, bool all);

}  // namespace qz::cli
