#include "der/QZDER.h"

#include "framework/SecureMem.h"

#include <cstring>

#include "coding/QZUtils.h"
#include "coding/QZUtilsText.h"
#include "der/QZDERCursor.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "framework/Views.h"

namespace qz {

// ---------------------------------------------------------------------------------------------
// Parsing

class DERParser {
 public:
  DERParser(const uint8_t* buf, size_t end) : buf_(buf), end_(end) {}

  // Parses one element at `pos` into `node`; returns the position after it.
  size_t Parse(TDERNode* node, size_t pos, int depth) {
    node->Clear();
    const TDERHeader h = ReadDERHeader(buf_ + pos, end_ - pos);
    switch (h.Fault) {
      case TDERHeader::None:
        break;
      case TDERHeader::TagTooLarge:
        throw EASN1Error(Format("Tag number too large at offset %d", {pos + h.FaultAt}));
      case TDERHeader::TooManyLengthOctets:
        throw EASN1Error("Value too long");
      default:
        throw Truncated(pos + h.FaultAt);
    }
    node->TagClass = static_cast<int32_t>(h.TagClass);
    node->TagNumber = static_cast<int32_t>(h.TagNumber);
    const bool constructed = h.Constructed;
    node->form_ = constructed ? TDERNode::Form::Constructed : TDERNode::Form::Primitive;
    // No such length fits a 32-bit buffer, nor TagLength.
    if (h.Length > static_cast<uint32_t>(INT32_MAX))
      throw EASN1Error(Format("Length too large at offset %d", {pos + h.IdentifierSize}));
    const bool indefinite = h.Indefinite;
    const uint32_t length = h.Length;
    node->TagLength = indefinite ? -1 : static_cast<int32_t>(length);
    pos += h.HeaderSize;

    // Contents octets.
    if (constructed) {
      if (depth >= TDERNode::kMaxDepth)
        throw EASN1Error(Format("Nesting deeper than %d levels", {TDERNode::kMaxDepth}));
      if (indefinite) {
        for (;;) {
          Need(pos, 2);
          if (buf_[pos] == 0 && buf_[pos + 1] == 0) break;
          pos = Parse(AppendChild(node), pos, depth + 1);
        }
        pos += 2;
      } else {
        // Children are read until their octets reach the announced length; as in the rest of
        // the library's readers they are bounded by the buffer, not by the parent's length.
        const size_t start = pos;
        while (pos - start < length) pos = Parse(AppendChild(node), pos, depth + 1);
      }
    } else if (indefinite) {
      // Primitive content up to the first pair of zero octets.
      size_t at = pos;
      for (;;) {
        const void* z = at < end_ ? std::memchr(buf_ + at, 0, end_ - at) : nullptr;
        if (z == nullptr || static_cast<const uint8_t*>(z) + 1 >= buf_ + end_) throw Truncated(end_);
        at = static_cast<size_t>(static_cast<const uint8_t*>(z) - buf_);
        if (buf_[at + 1] == 0) break;
        ++at;
      }
      node->data_.assign(reinterpret_cast<const char*>(buf_ + pos), at - pos);
      pos = at + 2;
    } else {
      Need(pos, length);
      node->data_.assign(reinterpret_cast<const char*>(buf_ + pos), length);
      pos += length;
    }
    return pos;
  }

 private:
  // The parser's own append: no default tag change beyond the one a SEQUENCE of untyped class
  // gets, and no dropping of the lengths just recorded.
  TDERNode* AppendChild(TDERNode* node) {
    if (++nodes_ > TDERNode::kMaxNodes)
      throw EASN1Error(Format("More than %d elements: too many for a tree", {TDERNode::kMaxNodes}));
    if (node->TagClass == 0 && node->TagNumber == 0) node->TagNumber = 16;
    auto* child = new TDERNode;
    child->parent_ = node;
    node->children_.push_back(child);
    return child;
  }

  void Need(size_t pos, size_t count) const {
    if (count > end_ - pos) throw Truncated(pos);
  }
  static EASN1Error Truncated(size_t pos) {
    return EASN1Error(Format("Error: data ends inside an element at offset %d", {pos}));
  }

  const uint8_t* buf_;
  size_t end_;
  int32_t nodes_ = 1;  // the root
};

int32_t TDERNode::LoadFromBuffer(const void* buffer, int32_t size) {
  const size_t end = buffer != nullptr && size > 0 ? static_cast<size_t>(size) : 0;
  DERParser parser(static_cast<const uint8_t*>(buffer), end);
  const size_t consumed = parser.Parse(this, 0, 0);
  if (consumed != end) throw EASN1Error(Format("Error: parsed %d of %d bytes", {static_cast<int64_t>(consumed), size}));
  return static_cast<int32_t>(consumed);
}

void TDERNode::LoadFromStream(TStream& stream) {
  TMemoryStream buffer;
  buffer.LoadFromStream(stream);
  if (buffer.Size() > INT32_MAX) throw EASN1Error("Stream too large for one element");
  LoadFromBuffer(buffer.Memory(), static_cast<int32_t>(buffer.Size()));
}

void TDERNode::SetDERCode(const std::string& hex) {
  std::string bytes(static_cast<size_t>(HexStrNeedsBytes(hex)), '\0');
  HexStrToBytes(hex, bytes.data());
  LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

int IdentifierSize(int32_t tagNumber) {
  if (tagNumber >= 0 && tagNumber <= 30) return 1;
  auto v = static_cast<uint32_t>(tagNumber);
  int n = 1;
  do {
    ++n;
    v >>= 7;
  } while (v != 0);
  return n;
}

int LengthSize(uint64_t length) {
  if (length < 0x80) return 1;
  if (length <= 0xFF) return 2;
  if (length <= 0xFFFF) return 3;
  if (length <= 0xFFFFFF) return 4;
  return 5;
}

}  // namespace

// Two passes over the tree in pre-order, without recursion: the first computes every node's
// content length once (children come after their parent in pre-order, so a backward sweep
// sees each subtree complete before its root), the second writes into a buffer of the exact
// size. Lengths are computed from the content, so what is announced is what follows.
class DERWriter {
 public:
  explicit DERWriter(const TDERNode& root) {
    struct Pending {
      const TDERNode* node;
      int64_t parent;
    };
    std::vector<Pending> stack{{&root, -1}};
    while (!stack.empty()) {
      const Pending p = stack.back();
      stack.pop_back();
      const auto index = static_cast<int64_t>(nodes_.size());
      // Only a constructed element may have an indefinite length (X.690, 8.1.3.2): a primitive
      // marked unlimited is written definite, or it would read back as other elements.
      nodes_.push_back({p.node, p.parent, p.node->children_.empty() ? static_cast<int64_t>(p.node->data_.size()) : 0, 0,
                        p.node->TagLength == -1 && p.node->WritesConstructed()});
      // An empty primitive of universal tag 0 is written 00 00, which inside indefinite content
      // would read as its end and lose the rest: such a parent is written with a definite length.
      if (p.parent >= 0 && p.node->children_.empty() && p.node->data_.empty() && p.node->TagClass == 0 &&
          p.node->TagNumber == 0 && !p.node->WritesConstructed())
        nodes_[static_cast<size_t>(p.parent)].indefinite = false;
      const auto& kids = p.node->children_;
      for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], index});
    }
    for (size_t i = nodes_.size(); i-- > 0;) {
      Entry& e = nodes_[i];
      const bool indefinite = e.indefinite;
      if (e.content > INT32_MAX) throw EASN1Error("Encoding too long for 32-bit lengths");
      e.total = IdentifierSize(e.node->TagNumber) + (indefinite ? 3 : LengthSize(static_cast<uint64_t>(e.content))) +
                e.content;
      if (e.parent >= 0) nodes_[static_cast<size_t>(e.parent)].content += e.total;
    }
    if (nodes_[0].total > INT32_MAX) throw EASN1Error("Encoding too long for 32-bit lengths");
  }

  int64_t Size() const { return nodes_[0].total; }
  int64_t ContentLength() const { return nodes_[0].content; }
  bool RootIndefinite() const { return nodes_[0].indefinite; }
  bool AnyChildIndefinite() const {
    for (const Entry& e : nodes_)
      if (e.parent == 0 && e.indefinite) return true;
    return false;
  }

  void Write(uint8_t* out) const {
    std::vector<uint8_t*> openEnds;  // where the end-of-contents octets of open indefinite nodes go
    uint8_t* p = out;
    for (const Entry& e : nodes_) {
      while (!openEnds.empty() && openEnds.back() == p) {
        *p++ = 0;
        *p++ = 0;
        openEnds.pop_back();
      }
      const TDERNode& n = *e.node;
      uint8_t id = static_cast<uint8_t>((n.TagClass & 3) << 6);
      if (n.WritesConstructed()) id |= 0x20;
      if (n.TagNumber >= 0 && n.TagNumber <= 30) {
        *p++ = id | static_cast<uint8_t>(n.TagNumber);
      } else {
        *p++ = id | 31;
        auto v = static_cast<uint32_t>(n.TagNumber);
        int digits = 1;
        while (digits < 5 && (v >> (7 * digits)) != 0) ++digits;
        for (int d = digits - 1; d > 0; --d) *p++ = static_cast<uint8_t>(0x80 | ((v >> (7 * d)) & 0x7F));
        *p++ = static_cast<uint8_t>(v & 0x7F);
      }
      const auto len = static_cast<uint32_t>(e.content);
      if (e.indefinite) {
        *p++ = 0x80;
        openEnds.push_back(p + len);
      } else if (len < 0x80) {
        *p++ = static_cast<uint8_t>(len);
      } else {
        const int k = LengthSize(len) - 1;
        *p++ = static_cast<uint8_t>(0x80 | k);
        for (int s = k - 1; s >= 0; --s) *p++ = static_cast<uint8_t>(len >> (8 * s));
      }
      if (n.children_.empty() && !n.data_.empty()) {
        std::memcpy(p, n.data_.data(), n.data_.size());
        p += n.data_.size();
      }
    }
    while (!openEnds.empty()) {
      *p++ = 0;
      *p++ = 0;
      openEnds.pop_back();
    }
  }

 private:
  struct Entry {
    const TDERNode* node;
    int64_t parent;
    int64_t content;  // content length
    int64_t total;    // identifier + length + content (+ end-of-contents)
    bool indefinite;  // written with 80 and end-of-contents octets
  };
  std::vector<Entry> nodes_;
};

std::string TDERNode::GetDERBytes() const {
  const DERWriter writer(*this);
  std::string out(static_cast<size_t>(writer.Size()), '\0');
  writer.Write(reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

void TDERNode::SaveToStream(TStream& stream) const { stream.WriteString(GetDERBytes()); }

std::string TDERNode::GetDERCode() const {
  std::string bytes = GetDERBytes();
  const TWipeOnExit wipe(bytes);  // the code of a key's tree is the key
  return BytesToHexStr(bytes.data(), static_cast<int32_t>(bytes.size()));
}

int32_t TDERNode::GetDERCodeLen() const { return static_cast<int32_t>(DERWriter(*this).Size()); }

// Octets without children can only be written primitive; the constructed form is kept for an
// element with no content at all (a parsed 30 00, a built empty SEQUENCE or SET).
bool TDERNode::WritesConstructed() const {
  if (!children_.empty()) return true;
  if (!data_.empty()) return false;
  return form_ == Form::Constructed ||
         (form_ == Form::Unknown && TagClass == 0 && (TagNumber == 16 || TagNumber == 17));
}

// What the writer puts in the length octets, so that a caller sizing a header or a buffer from
// it gets what is written. A definite node around an indefinite child answers -1 as well: its
// length is not known without writing the child.
int32_t TDERNode::GetTagLength() const {
  const DERWriter writer(*this);
  if (writer.RootIndefinite() || writer.AnyChildIndefinite()) return -1;
  return static_cast<int32_t>(writer.ContentLength());
}

// ---------------------------------------------------------------------------------------------
// Tree

TDERNode::~TDERNode() { Clear(); }

void TDERNode::Clear() {
  // A node may hold a key's integers (key formats are DER trees), so its contents die wiped.
  SecureWipe(data_);
  data_.shrink_to_fit();
  form_ = Form::Unknown;
  if (children_.empty()) return;
  // Detach before deleting so that no destructor recurses: built trees may be of any depth.
  std::vector<TDERNode*> pending;
  pending.swap(children_);
  while (!pending.empty()) {
    TDERNode* n = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), n->children_.begin(), n->children_.end());
    n->children_.clear();
    delete n;
  }
}

// A node whose length is unrecorded (0) has no recorded length above it: it got there by being
// created under its parent (which dropped the chain) or by a drop that went on up. So the walk
// stops at the first 0, and building a deep tree child by child stays linear.
void TDERNode::DropAncestorLengths() {
  for (TDERNode* a = parent_; a != nullptr && a->TagLength != 0; a = a->parent_)
    if (a->TagLength > 0) a->TagLength = 0;
}

TDERNode* TDERNode::NewChildAt(size_t index) {
  auto child = std::make_unique<TDERNode>();
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child.get());
  if (TagLength > 0) TagLength = 0;
  DropAncestorLengths();
  return child.release();
}

TDERNode* TDERNode::AddChild() {
  ApplyDefaultTag(16);
  return NewChildAt(children_.size());
}

TDERNode* TDERNode::InsertChild(int32_t index) {
  if (index < 0 || index > GetChildCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return NewChildAt(static_cast<size_t>(index));
}

std::unique_ptr<TDERNode> TDERNode::DeleteChild(int32_t index) {
  if (index < 0 || index >= GetChildCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  std::unique_ptr<TDERNode> child(children_[static_cast<size_t>(index)]);
  children_.erase(children_.begin() + index);
  child->parent_ = nullptr;
  if (TagLength > 0) TagLength = 0;
  DropAncestorLengths();
  return child;
}

TDERNode* TDERNode::GetChild(int32_t index) const {
  if (index < 0 || index >= GetChildCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return children_[static_cast<size_t>(index)];
}

int32_t TDERNode::GetLevel() const {
  int32_t level = 0;
  for (const TDERNode* a = parent_; a != nullptr; a = a->parent_) ++level;
  return level;
}

void TDERNode::SetUnlimited(bool value) {
  if (value) {
    for (TDERNode* n = this; n != nullptr; n = n->parent_) n->TagLength = -1;
  } else if (TagLength == -1) {
    TagLength = 0;
    DropAncestorLengths();  // the encoding loses its end-of-contents octets
  }
}

// ---------------------------------------------------------------------------------------------
// Values

void TDERNode::ApplyDefaultTag(int32_t tag) {
  if (TagClass == 0 && TagNumber == 0) TagNumber = tag;
}

void TDERNode::SetData(const void* data, int32_t size) {
  // The old contents are wiped before their buffer is released (the new ones may lie in it, so
  // they are copied out first).
  if (data == nullptr || size <= 0) {
    SecureWipe(data_);
    size = 0;
  } else {
    std::string fresh(static_cast<const char*>(data), static_cast<size_t>(size));
    SecureWipe(data_);
    data_.swap(fresh);
  }
  if (TagLength != -1) TagLength = size;
  DropAncestorLengths();
}

std::string TDERNode::GetOctVal() const { return BytesToHexStr(data_.data(), GetDataSize()); }

void TDERNode::SetOctVal(const std::string& hex) {
  ApplyDefaultTag(4);
  std::string bytes(static_cast<size_t>(HexStrNeedsBytes(hex)), '\0');
  const TWipeOnExit wipe(bytes);
  HexStrToBytes(hex, bytes.data());
  SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TDERNode::SetIntVal(const std::string& hex) {
  ApplyDefaultTag(2);
  SetOctVal(hex);
}

std::string TDERNode::GetBitVal() const {
  if (data_.size() <= 1) return std::string();
  return BytesToHexStr(data_.data() + 1, GetDataSize() - 1);
}

void TDERNode::SetBitVal(const std::string& hex) {
  ApplyDefaultTag(3);
  std::string bytes(1 + static_cast<size_t>(HexStrNeedsBytes(hex)), '\0');
  HexStrToBytes(hex, bytes.data() + 1);
  SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string TDERNode::GetStrVal() const { return data_; }

void TDERNode::SetStrVal(const std::string& s) {
  ApplyDefaultTag(19);
  SetData(s.data(), static_cast<int32_t>(s.size()));
}

std::string TDERNode::GetOIDVal() const { return BytesToOIDStr(data_.data(), GetDataSize()); }

void TDERNode::SetOIDVal(const std::string& oid) {
  ApplyDefaultTag(6);
  SetOctVal(OIDStrToHexStr(oid));
}

void TDERNode::SetTimeVal(const std::string& s) {
  ApplyDefaultTag(23);
  SetData(s.data(), static_cast<int32_t>(s.size()));
}

uint8_t TDERNode::GetBoolVal() const { return data_.empty() ? 0 : static_cast<uint8_t>(data_[0]); }

void TDERNode::SetBoolVal(uint8_t value) {
  ApplyDefaultTag(1);
  SetData(&value, 1);
}

int32_t TDERNode::GetSmallVal() const {
  uint32_t v = 0;
  for (unsigned char c : data_) v = (v << 8) | c;
  return static_cast<int32_t>(v);
}

void TDERNode::SetSmallVal(int32_t value) {
  std::string hex = IntToHex(static_cast<uint32_t>(value), 2);
  if (hex.size() % 2 != 0) hex.insert(0, 1, '0');
  // A positive value whose first octet has its top bit set needs a sign octet, or every other
  // reader of the encoding sees a negative number (X.690, 8.3.3).
  if (value > 0 && hex[0] >= '8') hex.insert(0, "00");
  SetIntVal(hex);
}

}  // namespace qz

// ---------------------------------------------------------------------------------------------
// DER component

namespace qz {

QZ_IMPLEMENT_CLASS(TDERNode, TObject) {}

QZ_IMPLEMENT_ABSTRACT(TQZ_DERComponent, TQZ_Component) {
  using T = TQZ_DERComponent;
  // No declared default: the certificate's constructor sets "CERTIFICATE", so an empty title must
  // be written too, or it would come back as that one.
  b.String("PEMTitle", &T::GetPEMTitle, &T::SetPEMTitle, "").AlwaysStored();
  b.Event("OnBuildDERCode", &T::OnBuildDERCode);
  b.Event("OnChangeDERCode", &T::OnChangeDERCode);
  b.Event("OnParseDERCode", &T::OnParseDERCode);
}

TQZ_DERComponent::TQZ_DERComponent(TComponent* AOwner) : TQZ_Component(AOwner) {}

TQZ_DERComponent::~TQZ_DERComponent() = default;

std::string TQZ_DERComponent::GetDERCode() {
  if (!consistent_) BuildDERCode();
  return derCode_;
}

void TQZ_DERComponent::SetDERCode(const std::string& Value) {
  if (Value == derCode_) return;
  derCode_ = Value;
  if (OnChangeDERCode) OnChangeDERCode(this);
  ParseDERCode();
}

void TQZ_DERComponent::SetConsistent(bool Value) {
  if (Value == consistent_) return;
  if (Value) BuildDERCode();
  consistent_ = Value;
}

void TQZ_DERComponent::BuildDERCode() {
  DoBuildDERCode();
  consistent_ = true;
  if (OnBuildDERCode) OnBuildDERCode(this);
}

void TQZ_DERComponent::ParseDERCode() {
  consistent_ = true;
  DoParseDERCode();
  if (OnParseDERCode) OnParseDERCode(this);
}

void TQZ_DERComponent::LoadFromDERStream(TStream& Stream) { SetDERCode(StreamToHexStr(Stream)); }

void TQZ_DERComponent::LoadFromHexStream(TStream& Stream) { SetDERCode(HexStreamToHexStr(Stream)); }

bool TQZ_DERComponent::LoadFromPEMStream(TStream& Stream) {
  std::string hex;
  if (!PEMStreamToHexStr(Stream, pemTitle_, hex)) return false;
  SetDERCode(hex);
  return true;
}

void TQZ_DERComponent::LoadFromDERFile(const std::string& FileName) { SetDERCode(LoadHexStrFromFile(FileName)); }

void TQZ_DERComponent::LoadFromHexFile(const std::string& FileName) { SetDERCode(LoadHexStrFromHexFile(FileName)); }

bool TQZ_DERComponent::LoadFromPEMFile(const std::string& FileName) {
  std::string hex;
  if (!LoadHexStrFromPEMFile(FileName, pemTitle_, hex)) return false;
  SetDERCode(hex);
  return true;
}

void TQZ_DERComponent::SaveToDERStream(TStream& Stream) { HexStrToStream(Stream, GetDERCode()); }

void TQZ_DERComponent::SaveToHexStream(TStream& Stream) { HexStrToHexStream(Stream, GetDERCode()); }

void TQZ_DERComponent::SaveToPEMStream(TStream& Stream) { HexStrToPEMStream(Stream, pemTitle_, GetDERCode()); }

void TQZ_DERComponent::SaveToDERFile(const std::string& FileName) { SaveHexStrToFile(FileName, GetDERCode()); }

void TQZ_DERComponent::SaveToHexFile(const std::string& FileName) { SaveHexStrToHexFile(FileName, GetDERCode()); }

void TQZ_DERComponent::SaveToPEMFile(const std::string& FileName) {
  const std::string code = GetDERCode();
  SaveHexStrToPEMFile(FileName, pemTitle_, code);
}

// ---------------------------------------------------------------------------------------------
// Display

std::string DERNodeLabel(const TDERNode& Node) {
  switch (Node.TagClass) {
    case 0:
      switch (Node.TagNumber) {
        case 1:
          return Node.GetBoolVal() != 0 ? "TRUE" : "FALSE";
        case 2:
          return "INTEGER";
        case 3:
          return "BIT STRING";
        case 4:
          return "OCTET STRING";
        case 5:
          return "NULL";
        case 6:
          return Node.GetOIDVal();
        case 16:
          return "SEQUENCE";
        case 17:
          return "SET";
        case 19:
        case 20:
        case 22:
          return Node.GetStrVal();
        case 23:
          return Node.GetTimeVal();
        default:
          return Format("UNIVERSAL CLASS. UNKNOWN TAG: %d", {Node.TagNumber});
      }
    case 1:
      return Format("APPLICATION CLASS. TAG: %d", {Node.TagNumber});
    case 2:
      return Format("CONTEXT CLASS. TAG: %d", {Node.TagNumber});
    case 3:
      return Format("PRIVATE CLASS. TAG: %d", {Node.TagNumber});
    default:
      return Format("UNKNOWN CLASS (%d). TAG: %d", {Node.TagClass, Node.TagNumber});
  }
}

void ShowDERNodeTree(TDERNode* Root, TTreeView& Tree) {
  struct UpdateGuard {
    TTreeView& t;
    explicit UpdateGuard(TTreeView& tree) : t(tree) { t.BeginUpdate(); }
    ~UpdateGuard() { t.EndUpdate(); }
  };
  {
    const UpdateGuard guard(Tree);
    Tree.Clear();
    if (Root != nullptr) {
      // Depth first without recursion: trees built in code may be of any depth.
      struct Pending {
        TDERNode* node;
        TTreeView::ItemId parent;
      };
      std::vector<Pending> stack{{Root, TTreeView::kNoItem}};
      while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const TTreeView::ItemId item = Tree.AddItem(p.parent, DERNodeLabel(*p.node), p.node);
        for (int32_t i = p.node->GetChildCount(); i-- > 0;) stack.push_back({p.node->GetChild(i), item});
      }
    }
  }
  Tree.FullExpand();
  Tree.ClearSelection();
}

void ShowDERNodeValue(const TDERNode* Node, TMemo& Memo) {
  TStrings& lines = Memo.Lines();
  lines.Clear();
  if (Node == nullptr) return;
  if (Node->TagClass != 0) {
    HexStrToHexStrings(Node->GetOctVal(), lines, 16);
    return;
  }
  switch (Node->TagNumber) {
    case 1:
    case 5:
    case 6:
    case 19:
    case 20:
    case 22:
    case 23:
      lines.Add(DERNodeLabel(*Node));
      break;
    case 2:
      HexStrToHexStrings(Node->GetIntVal(), lines, 16);
      break;
    case 3:
      HexStrToHexStrings(Node->GetBitVal(), lines, 16);
      break;
    case 16:
    case 17:
      HexStrToHexStrings(Node->GetDERCode(), lines, 16);
      break;
    default:
      HexStrToHexStrings(Node->GetOctVal(), lines, 16);
      break;
  }
}

}  // namespace qz
