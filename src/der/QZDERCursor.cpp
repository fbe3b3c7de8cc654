/*
 * Decodes one element's header in a single forward pass, checking the bounds before each read and
 * returning the first fault instead of raising.
 */
#include "der/QZDERCursor.h"

namespace qz {

TDERHeader ReadDERHeader(const uint8_t* Data, size_t Size) {
  TDERHeader h;
  size_t pos = 0;
  // Fields read before the fault stay filled in; HeaderSize is still 0.
  auto fail = [&](TDERHeader::TFault fault, size_t at) {
    h.Fault = fault;
    h.FaultAt = at;
    return h;
  };
  if (pos >= Size) return fail(TDERHeader::TruncatedTag, pos);
  const uint8_t id = Data[pos++];
  h.TagClass = id >> 6;
  h.Constructed = (id & 0x20) != 0;
  h.TagNumber = id & 0x1F;
  if (h.TagNumber == 31) {
    // High tag number form: base-128 digits, bit 8 set on all but the last.
    h.TagNumber = 0;
    uint8_t b;
    do {
      if (pos >= Size) return fail(TDERHeader::TruncatedTag, pos);
      b = Data[pos++];
      // Tested before the multiplication: from at most 0xFFFFFF, another digit gives at most
      // 0x7FFFFFFF, so the number stays below 2^31.
      if (h.TagNumber > (0x7FFFFFFFu >> 7)) return fail(TDERHeader::TagTooLarge, pos - 1);
      h.TagNumber = h.TagNumber * 128 + (b & 0x7F);
    } while (b & 0x80);
  }
  h.IdentifierSize = pos;
  if (pos >= Size) return fail(TDERHeader::TruncatedLength, pos);
  const uint8_t first = Data[pos++];
  if (first < 0x80) {
    h.Length = first;
  } else if (first == 0x80) {
    // Length stays 0 here, as for empty content; only Indefinite tells them apart.
    h.Indefinite = true;
  } else {
    h.LengthOctets = first & 0x7F;
    if (h.LengthOctets > 4) return fail(TDERHeader::TooManyLengthOctets, pos - 1);
    // pos never exceeds Size, so the subtraction cannot wrap.
    if (h.LengthOctets > Size - pos) return fail(TDERHeader::TruncatedLength, pos);
    // Big-endian: 82 01 00 gives 256.
    for (size_t i = 0; i < h.LengthOctets; ++i) h.Length = (h.Length << 8) | Data[pos++];
  }
  h.HeaderSize = pos;
  return h;
}

}  // namespace qz
