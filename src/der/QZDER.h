// ASN.1 DER (ITU-T X.690): the node tree every part of the library builds, parses and writes
// encodings with; the base of components whose state is a DER encoding; and the displays of a
// tree and of one node's value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QZComponent.h"
#include "framework/Classes.h"
#include "framework/SysUtils.h"

namespace qz {

class TStream;
class TTreeView;
class TMemo;

// Raised by the parser for input it cannot read, and by the writer for a tree whose encoding
// would not fit 32-bit lengths.
class EASN1Error : public Exception {
 public:
  using Exception::Exception;
};

// One element of an ASN.1 tree: class, tag number and content, the content being octets
// (primitive) or an ordered list of owned child nodes (constructed). The tree does not check
// that the content matches the tag.
//
// A node with children is written constructed with its children as content (its own octets are
// then ignored). A node without children that holds octets is written primitive; one without
// any content that was parsed constructed, and a built SEQUENCE or SET, stay constructed with
// empty content (X.690, 8.9 and 8.11). Only constructed nodes are written indefinite.
class TDERNode final : public TObject {
  QZ_DECLARE_CLASS(TDERNode)
 public:
  TDERNode() = default;
  ~TDERNode() override;

  // 0 universal, 1 application, 2 context-specific, 3 private.
  int32_t TagClass = 0;
  // 0 or more. Class 0 with tag 0 is "untyped": AddChild and the typed setters give such a
  // node its default tag.
  int32_t TagNumber = 0;
  // Recorded content length: -1 indefinite, 0 not recorded (computed from the content), above
  // 0 the recorded length. Parsing records every element's length; changing a node's content
  // or children drops the recorded lengths of its ancestors, so they never go stale.
  int32_t TagLength = 0;

  TDERNode* GetParent() const { return parent_; }
  // Content octets of a primitive node; null when there are none.
  const uint8_t* GetData() const { return data_.empty() ? nullptr : reinterpret_cast<const uint8_t*>(data_.data()); }
  int32_t GetDataSize() const { return static_cast<int32_t>(data_.size()); }

  // Frees the content and destroys every child; the tag fields and the parent stay.
  void Clear();

  // Parses exactly one element, with its subtree, from the `size` bytes at `buffer` into this
  // node and returns the count of bytes consumed. The element must use all `size` bytes
  // ("Error: parsed %d of %d bytes"). Nothing outside the buffer is read: input that ends
  // inside an element, nesting deeper than kMaxDepth, more than kMaxNodes elements, more than
  // four length octets ("Value too long") and lengths of 2^31 or more raise EASN1Error. A size <= 0 is an empty buffer.
  // On an error the node keeps what was read so far.
  int32_t LoadFromBuffer(const void* buffer, int32_t size);
  // Parses the whole content of the stream, from its start, as exactly one element.
  void LoadFromStream(TStream& stream);
  // Writes the encoding at the stream's position.
  void SaveToStream(TStream& stream) const;

  // The encoding of this node and its subtree: minimal definite lengths, the indefinite form
  // for nodes marked so. Linear in the size of the tree, for trees of any depth.
  std::string GetDERBytes() const;
  // GetDERBytes as an upper-case hex string.
  std::string GetDERCode() const;
  // Converts the hex string to bytes and parses them as exactly one element.
  void SetDERCode(const std::string& hex);
  // Length in bytes of the whole encoding.
  int32_t GetDERCodeLen() const;

  // If this node is untyped it becomes a SEQUENCE (16); then appends a new child.
  TDERNode* AddChild();
  // Inserts a new child at `index` (0 .. GetChildCount()); the tag of this node is unchanged.
  TDERNode* InsertChild(int32_t index);
  // Removes the child at `index` and hands it over, its parent cleared.
  std::unique_ptr<TDERNode> DeleteChild(int32_t index);
  // Index out of range raises EListError.
  TDERNode* GetChild(int32_t index) const;
  int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
  // Whether the writer sets the constructed bit (see the class comment).
  bool GetConstructed() const { return WritesConstructed(); }
  // Number of ancestors; 0 for a root.
  int32_t GetLevel() const;

  // Content length the writer announces, computed from the content as it stands (a recorded
  // TagLength that no longer matches is not used); -1 when the node or a child is written
  // indefinite.
  int32_t GetTagLength() const;
  bool GetUnlimited() const { return TagLength == -1; }
  // true marks this node and every ancestor indefinite; false makes an indefinite node definite
  // again (ancestors are left as they are).
  void SetUnlimited(bool value);

  // Replaces the content with a copy of `size` octets (none for size <= 0) and records the size
  // as TagLength unless the node is indefinite.
  void SetData(const void* data, int32_t size);

  // Typed values. A setter first gives an untyped node its default tag; a getter converts the
  // content as it stands, whatever the tag.
  std::string GetIntVal() const { return GetOctVal(); }  // INTEGER (2): content as hex
  void SetIntVal(const std::string& hex);                // stored as given, no sign octet added
  std::string GetOctVal() const;                         // OCTET STRING (4): content as hex
  void SetOctVal(const std::string& hex);
  std::string GetBitVal() const;           // BIT STRING (3): content after the unused-bits octet, as hex
  void SetBitVal(const std::string& hex);  // 00 (no unused bits) then the bytes
  std::string GetStrVal() const;           // PrintableString (19): content octets, any string type
  void SetStrVal(const std::string& s);
  std::string GetOIDVal() const;                          // OBJECT IDENTIFIER (6): dotted text of the content
  void SetOIDVal(const std::string& oid);                 // invalid text gives empty content
  std::string GetTimeVal() const { return GetStrVal(); }  // UTCTime (23): content octets
  void SetTimeVal(const std::string& s);
  uint8_t GetBoolVal() const;      // BOOLEAN (1): first content octet, 0 when none
  void SetBoolVal(uint8_t value);  // the octet as given (0xFF stays 0xFF)
  // INTEGER (2) of a 32-bit value: big-endian two's complement octets, a positive value with its
  // top bit set getting a leading 00 so that it reads back positive (200 is 00 C8); a negative
  // value takes four octets. The getter reads the content as an unsigned big-endian 32-bit
  // number (octets beyond the fourth shift the earlier ones out).
  int32_t GetSmallVal() const;
  void SetSmallVal(int32_t value);

  // Deepest nesting of constructed elements the parser accepts.
  static constexpr int kMaxDepth = 256;
  // Most elements one parse builds a tree of. A node costs about a hundred bytes beside its
  // content, so an encoding of tiny elements would cost some fifty times its size: the parser
  // refuses more than this many (EASN1Error "More than 65536 elements: too many for a tree")
  // before building them. A certificate or a key has a few hundred.
  static constexpr int32_t kMaxNodes = 1 << 16;

 private:
  enum class Form : uint8_t { Unknown, Primitive, Constructed };

  friend class DERParser;
  friend class DERWriter;

  TDERNode* NewChildAt(size_t index);
  void ApplyDefaultTag(int32_t tag);
  void DropAncestorLengths();
  bool WritesConstructed() const;

  TDERNode* parent_ = nullptr;
  std::vector<TDERNode*> children_;  // owned
  std::string data_;
  Form form_ = Form::Unknown;  // the identifier's form as parsed
};

// Base of the components whose state is a DER encoding (the certificate). The encoding, held as
// an upper-case hex string, and the descendant's fields are kept consistent both ways: a field
// changed (the descendant calls SetConsistent(false)) rebuilds the code when it is next read;
// a new code parses the fields from it.
class TQZ_DERComponent : public TQZ_Component {
  QZ_DECLARE_CLASS(TQZ_DERComponent)
 public:
  explicit TQZ_DERComponent(TComponent* AOwner);
  ~TQZ_DERComponent() override;

  // The encoding as hex; reading an inconsistent component builds it first. Setting a text
  // that differs (byte for byte) from the stored one stores it, fires OnChangeDERCode, then
  // parses; the text stays stored even when parsing raises. Public, not published.
  std::string GetDERCode();
  void SetDERCode(const std::string& Value);

  // Published, default "". The PEM label written on saving; loading a PEM block replaces it
  // with the block's label (empty when the labels do not agree).
  const std::string& GetPEMTitle() const { return pemTitle_; }
  void SetPEMTitle(const std::string& Value) { pemTitle_ = Value; }

  bool GetConsistent() const { return consistent_; }
  // Descendants call it with false from every setter of an encoded field; true builds at once.
  void SetConsistent(bool Value);

  // DoBuildDERCode, then consistent, then OnBuildDERCode.
  void BuildDERCode();
  // Consistent first (so the descendant may read DERCode without a rebuild), DoParseDERCode,
  // then OnParseDERCode.
  void ParseDERCode();

  // Binary DER: the whole stream from its start; hex text: the letters and digits of the lines
  // from the stream's position; PEM: one block from the stream's position (false, and the code
  // unchanged, when there is none).
  void LoadFromDERStream(TStream& Stream);
  void LoadFromHexStream(TStream& Stream);
  bool LoadFromPEMStream(TStream& Stream);
  void LoadFromDERFile(const std::string& FileName);
  void LoadFromHexFile(const std::string& FileName);
  bool LoadFromPEMFile(const std::string& FileName);
  // At the stream's position: the bytes; hex lines of 16 bytes; a PEM block labelled PEMTitle
  // (nothing when it is empty). The file forms create or truncate the file.
  void SaveToDERStream(TStream& Stream);
  void SaveToHexStream(TStream& Stream);
  void SaveToPEMStream(TStream& Stream);
  void SaveToDERFile(const std::string& FileName);
  void SaveToHexFile(const std::string& FileName);
  void SaveToPEMFile(const std::string& FileName);

  TNotifyEvent OnBuildDERCode;   // after the code was built from the fields
  TNotifyEvent OnChangeDERCode;  // after a different code was stored, before it is parsed
  TNotifyEvent OnParseDERCode;   // after the fields were parsed from the code

 protected:
  // Build the encoding from the fields into derCode_ (no events, no parsing).
  virtual void DoBuildDERCode() {}
  // Read the code (GetDERCode returns the stored text here) and set the fields directly, not
  // through their setters.
  virtual void DoParseDERCode() {}

  std::string derCode_;  // the stored code; descendants write it directly, without events

 private:
  bool consistent_ = false;
  std::string pemTitle_;
};

// Fills the tree view with one item per node, depth first in child order, each carrying its
// node and labelled by class and tag ("SEQUENCE", "INTEGER", the dotted identifier, the text
// of a string or time, "CONTEXT CLASS. TAG: 3" …); then expands every item and selects none.
void ShowDERNodeTree(TDERNode* Root, TTreeView& Tree);
// Shows one node's value in the memo: a line of text for booleans, NULL, identifiers, strings
// and times, hex lines of 16 bytes otherwise (the whole encoding for SEQUENCE and SET). No node
// leaves the memo empty.
void ShowDERNodeValue(const TDERNode* Node, TMemo& Memo);
// The label ShowDERNodeTree gives a node.
std::string DERNodeLabel(const TDERNode& Node);

}  // namespace qz
