// One line of text for a DER element, for listings and viewers: the tag's name and, for a
// primitive element, its value as a person reads it: object identifiers with their names (from
// core/QZOIDNames.h), strings and times as text, booleans and small integers as such, other
// contents as hex, at most 32 bytes of it followed by the size. `qz der dump` lists with these
// texts; the library's tree display (ShowDERNodeTree in der/QZDER.h) keeps its own labels.
//
// Every text is safe to put on one line of a terminal: bytes that are not printable characters
// come out as \xNN, a backslash is doubled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

class TDERNode;

// The tag as a listing names it: the universal type's name ("SEQUENCE", "UTF8String",
// "UNIVERSAL 40" for one without a name), "[n]" for context-specific tags, "[APPLICATION n]",
// "[PRIVATE n]".
std::string DERTagName(uint32_t TagClass, uint32_t TagNumber);

// The value text of a primitive element's content: "" when there is nothing to show (an empty
// NULL or BIT STRING), else e.g. "2.5.4.3 (commonName)", "TRUE", "-2 (0xFE)", "Example CA",
// "0102...FF... (4096 bytes)". Contents of tags other than universal are shown as hex.
std::string DERValueText(uint32_t TagClass, uint32_t TagNumber, const uint8_t* Data, size_t Size);

// The one-line text of a node, for a viewer's tree: DERTagName, then for a node written
// primitive two spaces and DERValueText when that is not empty ("OBJECT IDENTIFIER  2.5.4.3
// (commonName)", "UTCTime  250101000000Z", "INTEGER  5 (0x05)"); a constructed node gives its tag
// name alone ("SEQUENCE", "[3]").
std::string DERNodeText(const TDERNode& Node);

// Bytes as they may go into one line of output: valid UTF-8 of printable characters as it is, a
// backslash doubled, every other byte as \xNN, so that a value read from outside cannot end the
// line or send control sequences to a terminal.
std::string EscapedText(const std::string& Bytes);

// DERValueText of content that arrives in pieces, in memory that does not grow with it:
// strings are converted as they come (a character cut between pieces waits for the rest); other
// contents keep only what their text shows (an identifier up to kMaxHeldIdentifier bytes; a
// longer one is shown as hex with its size).
class TDERValueText final {
 public:
  // `Size`: the content's whole length.
  TDERValueText(uint32_t TagClass, uint32_t TagNumber, size_t Size);
  // Appends to `Out` what can be written so far.
  void Update(const uint8_t* Data, size_t Size, std::string& Out);
  // Appends the rest; the pieces given must add up to the size announced.
  void Finish(std::string& Out);

  static constexpr size_t kMaxHeldIdentifier = 64 * 1024;

 private:
  enum class Kind : uint8_t { Held, Latin, UTF8, Wide2, Wide4 };
  Kind kind_;
  uint32_t class_, tag_;
  size_t size_;
  size_t keep_;       // Held: how many leading bytes the text needs
  std::string held_;  // Held: the leading bytes; strings: a character cut between pieces
};

}  // namespace qz
