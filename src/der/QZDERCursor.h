// The identifier and length octets of one DER/BER element (ITU-T X.690, 8.1.2 and 8.1.3), read
// by one routine for every reader of encodings in the library: the node tree's parser, the
// listing that runs in constant memory, the certificate's view of the bytes it was given. Each
// reader keeps its own rules on top (what it accepts, how it words a fault).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

// The header of one element as read: tag class, form and number, the length (or indefinite),
// the sizes of the header's parts, and the fault that stopped the reading, if any.
struct TDERHeader {
  enum TFault : uint8_t {
    None,
    TruncatedTag,        // the bytes end inside the identifier octets
    TruncatedLength,     // the bytes end inside the length octets
    TagTooLarge,         // a tag number of 2^31 or more
    TooManyLengthOctets  // a long-form length of more than four octets
  };

  uint32_t TagClass = 0;  // 0 universal, 1 application, 2 context-specific, 3 private
  bool Constructed = false;
  uint32_t TagNumber = 0;
  bool Indefinite = false;
  uint32_t Length = 0;        // of the content, when definite
  size_t IdentifierSize = 0;  // identifier octets
  size_t HeaderSize = 0;      // identifier and length octets
  size_t LengthOctets = 0;    // after the first length octet, in the long form
  TFault Fault = None;
  size_t FaultAt = 0;  // where the fault lies, from the header's first byte

  bool Ok() const { return Fault == None; }
};

// Reads the header at `Data` from at most `Size` bytes; nothing past them is read.
TDERHeader ReadDERHeader(const uint8_t* Data, size_t Size);

}  // namespace qz
