/*
 * Converts a component tree to nested "object ... end" text and back. Writing walks the published
 * properties of each component, then its children. Reading pulls tokens from Parser: ReadObject
 * creates and names components, ReadProperty sets plain values at once but only records references
 * to components, and Finish resolves these when the whole tree exists, then ends the loading state
 * and calls Loaded. ReadState travels through the recursion and remembers what was created, so
 * that the two public readers can undo a failed load. Property strings may be keys, which is why
 * buffers are reserved ahead or wiped.
 */
#include "framework/Persistence.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <vector>

#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/Strings.h"

namespace qz {

// ---- writing ----

std::string QuoteString(const std::string& Bytes) {
  // Without the quotes an empty value would leave no token for the reader to find.
  if (Bytes.empty()) return "''";
  // Sized for the worst case (#NNN for every byte) so that no shorter copy is left behind.
  std::string out;
  out.reserve(4 * Bytes.size() + 2);
  bool inQuote = false;
  for (unsigned char c : Bytes) {
    // Only printable ASCII is quoted; other bytes become decimal codes, so a value never contains
    // a raw line break. The bytes a, quote, b, line feed give 'a''b'#10.
    if (c >= 0x20 && c < 0x7F) {
      if (!inQuote) {
        out += '\'';
        inQuote = true;
      }
      if (c == '\'') out += '\'';
      out += static_cast<char>(c);
    } else {
      if (inQuote) {
        out += '\'';
        inQuote = false;
      }
      out += '#';
      // Leading zeros are left out: 7 gives #7 and 105 gives #105. A digit that follows as text
      // opens a quote first, so it cannot be read as part of the code.
      if (c >= 100) out += static_cast<char>('0' + c / 100);
      if (c >= 10) out += static_cast<char>('0' + c / 10 % 10);
      out += static_cast<char>('0' + c % 10);
    }
  }
  if (inQuote) out += '\'';
  return out;
}

namespace {

// The text being written. A string property may be a key, so the text grows by hand and every
// buffer it leaves is wiped, as is each value fetched on the way.
class TFormText {
 public:
  ~TFormText() { SecureWipe(s_); }
  TFormText& operator+=(const std::string& t) {
    if (s_.capacity() - s_.size() < t.size()) {
      std::string bigger;
      // At least doubles the capacity, which keeps the number of copies small. The assignment
      // below fits in the reserved space, and the old buffer is wiped before the swap hands it
      // over to be freed.
      bigger.reserve(std::max(2 * s_.capacity(), s_.size() + t.size()) + 256);
      bigger = s_;
      SecureWipe(s_);
      s_.swap(bigger);
    }
    s_ += t;
    return *this;
  }
  TFormText& operator+=(char c) { return *this += std::string(1, c); }
  // Moves the text out, so wiping it becomes the caller's concern.
  std::string Take() { return std::move(s_); }

 private:
  std::string s_;
};

void WriteProperties(TFormText& out, const TObject& obj, const std::string& indent, const std::string& prefix) {
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    // Only the component's own name is skipped; a sub-object's Name property has a prefix and is
    // written like any other.
    if (p->Name == "Name" && prefix.empty()) continue;  // written on the object line
    if (!p->ShouldStore(obj)) continue;
    const std::string name = prefix + p->Name;
    switch (p->Kind) {
      case TPropKind::String: {
        std::string value = p->GetStr(obj), quoted = QuoteString(value);
        // Declared after the strings, so these are destroyed first and wipe them before their
        // memory is released.
        const TWipeOnExit wipeValue(value), wipeQuoted(quoted);
        // Appended piece by piece, because joining with + would leave the quoted value in
        // temporaries that nobody wipes.
        out += indent;
        out += name;
        out += " = ";
        out += quoted;
        out += '\n';
        break;
      }
      case TPropKind::Integer:
      case TPropKind::Cardinal:
      case TPropKind::Boolean:
      case TPropKind::Enumeration:
      case TPropKind::Component:
        out += indent + name + " = " + p->ValueText(obj) + "\n";
        break;
      case TPropKind::Strings: {
        const auto* list = static_cast<const TStrings*>(p->GetObj(obj));
        if (!list || (list->Count() == 0 && !p->StoreEmptyList)) break;
        if (list->Count() == 0) {
          // An explicit empty list makes the reader clear the lines that the owner put there at
          // the start.
          out += indent + name + " = ()\n";
          break;
        }
        out += indent + name + " = (";
        for (const std::string& l : list->Lines()) out += "\n" + indent + "  " + QuoteString(l);
        out += ")\n";
        break;
      }
      case TPropKind::Object: {
        const TPersistent* sub = p->GetObj(obj);
        // Sub-objects get no block of their own: a Size inside Font is written as "Font.Size =
        // ...", and ReadProperty walks the dots back.
        if (sub) WriteProperties(out, *sub, indent, name + ".");
        break;
      }
      case TPropKind::Event:
        break;
    }
  }
}

void WriteObject(TFormText& out, const TComponent& c, const std::string& indent) {
  // An unnamed component is written with its class alone; the reader tells the two forms apart by
  // the colon.
  out += indent + "object " + (c.GetName().empty() ? std::string() : c.GetName() + ": ") + c.ClassName() + "\n";
  WriteProperties(out, c, indent + "  ", "");
  for (int i = 0; i < c.ComponentCount(); ++i) WriteObject(out, *c.Components(i), indent + "  ");
  out += indent + "end\n";
}

// ---- reading ----

enum class Tok { End, Ident, String, Number, Symbol };

// A tokenizer with one token of look-ahead: kind, text and line describe the current token, and
// Next replaces it. The source is held by reference and must outlive the parser.
class Parser {
 public:
  // The token buffer is as long as the whole text from the start, so it never moves: a string
  // token may be a key, and a moved buffer would leave a copy of it behind. Wiped at the end.
  explicit Parser(const std::string& text) : s_(text) {
    this->text.reserve(text.size() + 1);
    Next();
  }
  ~Parser() { SecureWipe(text); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  Tok kind = Tok::End;
  std::string text;  // identifier (dotted), decoded string, number text, or the symbol
  int line = 1;

  [[noreturn]] void Fail(const std::string& what) const {
    throw EReadError("Error reading component text, line " + IntToStr(line) + ": " + what);
  }

  void Next() {
    SkipBlanks();
    text.clear();
    if (p_ >= s_.size()) {
      kind = Tok::End;
      return;
    }
    const char c = s_[p_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      // Dots belong to the identifier, so a path such as "Font.Size" arrives as one token.
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_' || s_[p_] == '.'))
        text += s_[p_++];
      kind = Tok::Ident;
    } else if (c == '\'' || c == '#') {
      ReadString();
      kind = Tok::String;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
      // Letters are taken along with the digits, so "12ab" reaches the number conversion whole
      // instead of splitting into a number and an identifier.
      text += s_[p_++];
      while (p_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[p_]))) text += s_[p_++];
      kind = Tok::Number;
    } else {
      text = std::string(1, c);
      ++p_;
      kind = Tok::Symbol;
    }
  }

  bool IsSymbol(char c) const { return kind == Tok::Symbol && text.size() == 1 && text[0] == c; }
  bool IsIdent(const char* word) const { return kind == Tok::Ident && SameText(text, word); }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected");
    Next();
  }
  std::string TakeIdent() {
    if (kind != Tok::Ident) Fail("identifier expected");
    // Copied first, because Next clears the buffer.
    std::string t = text;
    Next();
    return t;
  }

 private:
  void SkipBlanks() {
    while (p_ < s_.size() && static_cast<unsigned char>(s_[p_]) <= ' ') {
      if (s_[p_] == '\n') ++line;
      ++p_;
    }
  }
  void ReadString() {
    // Quoted parts and character codes that touch form one string: 'ab'#13#10'cd' gives six bytes.
    // A blank between them ends the token, which is how the lines of a list stay apart.
    for (;;) {
      if (p_ < s_.size() && s_[p_] == '\'') {
        ++p_;
        for (;;) {
          if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r') Fail("unterminated string");
          if (s_[p_] == '\'') {
            // A doubled quote stands for one quote inside the string; a single one closes this
            // part.
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
              text += '\'';
              p_ += 2;
              continue;
            }
            ++p_;
            break;
          }
          text += s_[p_++];
        }
      } else if (p_ < s_.size() && s_[p_] == '#') {
        ++p_;
        int v = 0, digits = 0;
        // The limit of four digits keeps v at 9999 or less, so it cannot overflow before the range
        // check refuses anything above 255.
        while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_])) && digits < 4) {
          v = v * 10 + (s_[p_++] - '0');
          ++digits;
        }
        if (digits == 0 || v > 255) Fail("invalid character code");
        text += static_cast<char>(v);
      } else {
        break;
      }
    }
  }

  const std::string& s_;
  size_t p_ = 0;
};

// A reference waiting for its target, which may stand later in the text. The line is kept because
// the parser has moved on by the time an error can be reported.
struct Fixup {
  TComponent* obj;
  const TPropInfo* prop;
  std::string target;
  int line;
};

// As deep as the DER parser goes: deeper is no form anyone writes, and every level is a frame
// of the reader's stack.
constexpr int kMaxObjectDepth = 256;

struct ReadState {
  std::vector<TComponent*> loaded;
  std::vector<Fixup> fixups;
  // Counted up on entry and down on normal return only; an exception ends the whole load, so the
  // count is not needed again.
  int depth = 0;
  // The components this load created directly in the owner it was given (the new root, or the
  // children of the root read into): a failed load destroys them.
  std::vector<TComponent*> created;
  TComponent* into = nullptr;  // the root read into, if any
};

// The values of a root's writable properties, put back when a load into it fails.
class TPropertySnapshot {
 public:
  explicit TPropertySnapshot(TObject& Obj) { Take(Obj); }
  ~TPropertySnapshot() {
    for (Value& v : values_) SecureWipe(v.str);
  }
  TPropertySnapshot(const TPropertySnapshot&) = delete;
  TPropertySnapshot& operator=(const TPropertySnapshot&) = delete;

  // Best effort: a value its setter refuses now is left as the load made it.
  void Restore() {
    // Values go back in the order of Properties, so one that another setter depends on is restored
    // before it, as in a normal load.
    for (Value& v : values_) {
      try {
        switch (v.prop->Kind) {
          case TPropKind::String:
            v.prop->SetStr(*v.obj, v.str);
            break;
          case TPropKind::Component:
            v.prop->SetRef(*v.obj, v.ref);
            break;
          case TPropKind::Strings:
            static_cast<TStrings*>(v.prop->GetObj(*v.obj))->Assign(v.lines);
            break;
          default:
            v.prop->SetOrd(*v.obj, v.ord);
            break;
        }
      } catch (const std::exception&) {
      }
    }
  }

 private:
  struct Value {
    TObject* obj;
    const TPropInfo* prop;
    std::string str;
    int64_t ord = 0;
    TComponent* ref = nullptr;
    TStringList lines;
  };

  void Take(TObject& Obj) {
    for (const TPropInfo* p : Obj.ClassType().Properties()) {
      if (p->Kind == TPropKind::Event ||
          (p->Kind != TPropKind::Object && p->Kind != TPropKind::Strings && p->ReadOnly()))
        continue;
      try {
        if (p->Kind == TPropKind::Object) {
          // Descends into the sub-object, whose values are saved with their own obj pointer and so
          // need no path when restored.
          if (TPersistent* sub = p->GetObj(Obj)) Take(*sub);
          continue;
        }
        Value& v = values_.emplace_back();
        v.obj = &Obj;
        v.prop = p;
        switch (p->Kind) {
          case TPropKind::String:
            v.str = p->GetStr(Obj);
            break;
          case TPropKind::Component:
            v.ref = p->GetRef(Obj);
            break;
          case TPropKind::Strings:
            if (auto* l = static_cast<TStrings*>(p->GetObj(Obj)))
              v.lines.Assign(*l);
            else
              values_.pop_back();
            break;
          default:
            v.ord = p->GetOrd(Obj);
            break;
        }
      } catch (const std::exception&) {
        // A getter that cannot answer now has nothing to put back.
        if (!values_.empty() && values_.back().prop == p) values_.pop_back();
      }
    }
  }

  // A deque does not move its elements when it grows at the end, so saved strings are not copied
  // about.
  std::deque<Value> values_;
};

int64_t ParseOrdinal(Parser& ps, const TPropInfo& p) {
  if (p.Kind == TPropKind::Boolean) {
    // The comma operator steps past the word first and then returns the value.
    if (ps.IsIdent("True")) return ps.Next(), 1;
    if (ps.IsIdent("False")) return ps.Next(), 0;
    ps.Fail("Boolean value expected for " + p.Name);
  }
  // An enumeration may also be given as a number, which falls through to the check below.
  if (p.Kind == TPropKind::Enumeration && ps.kind == Tok::Ident) {
    for (size_t i = 0; i < p.EnumNames.size(); ++i)
      if (SameText(p.EnumNames[i], ps.text)) return ps.Next(), static_cast<int64_t>(i);
    ps.Fail("invalid value '" + ps.text + "' for " + p.Name);
  }
  if (ps.kind != Tok::Number) ps.Fail("number expected for " + p.Name);
  int64_t v;
  try {
    v = StrToInt64(ps.text);
  } catch (const EConvertError&) {
    ps.Fail("invalid number '" + ps.text + "' for " + p.Name);
  }
  // A number the property cannot hold would be cut to another value (or, for an enumeration,
  // be no value at all): refused like any other malformed value.
  const bool fits = p.Kind == TPropKind::Enumeration ? v >= 0 && v < static_cast<int64_t>(p.EnumNames.size())
                    : p.Kind == TPropKind::Cardinal  ? v >= 0 && v <= INT64_C(0xFFFFFFFF)
                                                     : v >= INT32_MIN && v <= INT32_MAX;
  // 3000000000 is refused for an Integer but accepted for a Cardinal, and -1 the other way round.
  // With three names, an enumeration accepts 0 to 2.
  if (!fits) ps.Fail("value " + ps.text + " out of range for " + p.Name);
  ps.Next();
  return v;
}

void ReadProperty(Parser& ps, TComponent& comp, ReadState& st) {
  // Taken before the parser moves past the name, so that a reference error found in Finish points
  // at this property.
  const int line = ps.line;
  const std::string path = ps.TakeIdent();
  ps.Expect('=');
  // "Sub.Prop" walks owned sub-objects.
  TObject* target = &comp;
  std::string name = path;
  // Each pass resolves the part before the first dot and keeps the rest: for "A.B.C" the target
  // becomes A, then B inside it, and "C" is left as the property name. Every part but the last
  // must be an existing Object property.
  for (size_t dot; (dot = name.find('.')) != std::string::npos;) {
    const TPropInfo* sp = target->ClassType().FindProperty(name.substr(0, dot));
    if (!sp || sp->Kind != TPropKind::Object) ps.Fail("Property " + path + " does not exist");
    target = sp->GetObj(*target);
    if (!target) ps.Fail("Property " + path + " does not exist");
    name = name.substr(dot + 1);
  }
  const TPropInfo* p = target->ClassType().FindProperty(name);
  if (!p || p->Kind == TPropKind::Event || p->Kind == TPropKind::Object)
    ps.Fail("Property " + path + " does not exist");
  switch (p->Kind) {
    case TPropKind::String: {
      if (ps.kind != Tok::String) ps.Fail("string expected for " + path);
      // The token is copied because Next clears it before the setter runs.
      std::string v = ps.text;
      const TWipeOnExit wipe(v);
      ps.Next();
      if (!p->SetStr) ps.Fail("Property " + path + " is read-only");
      p->SetStr(*target, v);
      break;
    }
    case TPropKind::Integer:
    case TPropKind::Cardinal:
    case TPropKind::Boolean:
    case TPropKind::Enumeration: {
      const int64_t v = ParseOrdinal(ps, *p);
      if (!p->SetOrd) ps.Fail("Property " + path + " is read-only");
      p->SetOrd(*target, v);
      break;
    }
    case TPropKind::Component: {
      // References are accepted on the component itself only, since the fixup records the
      // component and not a sub-object as the one to set.
      if (target != &comp) ps.Fail("Property " + path + " does not exist");
      const std::string ref = ps.TakeIdent();
      st.fixups.push_back({&comp, p, ref, line});
      break;
    }
    case TPropKind::Strings: {
      ps.Expect('(');
      auto* list = static_cast<TStrings*>(p->GetObj(*target));
      list->BeginUpdate();
      // The text replaces the list, including lines the owner put there, rather than adding to it.
      list->Clear();
      while (!ps.IsSymbol(')')) {
        if (ps.kind != Tok::String) ps.Fail("string expected in " + path);
        list->Add(ps.text);
        ps.Next();
      }
      ps.Next();
      list->EndUpdate();
      break;
    }
    default:
      ps.Fail("Property " + path + " does not exist");
  }
}

// Reads "object [Name:] Class ... end". With `into`, fills it instead of creating.
TComponent* ReadObject(Parser& ps, TComponent* owner, TComponent* into, ReadState& st) {
  if (!ps.IsIdent("object")) ps.Fail("'object' expected");
  if (++st.depth > kMaxObjectDepth) ps.Fail("objects nested more than " + IntToStr(kMaxObjectDepth) + " deep");
  const bool top = st.depth == 1;
  ps.Next();
  // The first identifier may be a name or a class. In "object Edit1: TEdit" the colon shows that
  // Edit1 was the name, and it is moved over before the class is read.
  std::string name, cls = ps.TakeIdent();
  if (ps.IsSymbol(':')) {
    ps.Next();
    name = cls;
    cls = ps.TakeIdent();
  }
  TComponent* c = into;
  if (!c) {
    const TClass* k = FindClass(cls);
    if (!k) ps.Fail("Class " + cls + " not found");
    if (!k->CanCreate()) ps.Fail("Class " + cls + " cannot be created");
    // Created without an owner, so the holder alone destroys it if naming or inserting fails.
    std::unique_ptr<TComponent> holder(k->Create(nullptr));
    c = holder.get();
    // Named before it joins its owner, so that a name already taken there fails with nothing
    // inserted.
    if (!name.empty()) c->SetName(name);
    if (owner) owner->InsertComponent(c);
    // Owned by `owner` from here, or (a root without one) through st.created.
    holder.release();
    // Deeper components are not listed, because their parents destroy them; listing them would
    // delete them twice after a failure.
    if (top || owner == st.into) st.created.push_back(c);
    // Set before the first property is read, so setters can ask IsLoading and put off work until
    // Loaded.
    c->SetLoadingState(true);
    st.loaded.push_back(c);
  } else {
    if (!SameText(c->ClassName(), cls)) ps.Fail("Class " + cls + " does not match " + c->ClassName());
    c->SetLoadingState(true);
    st.loaded.push_back(c);
    if (!name.empty()) c->SetName(name);
  }
  while (!ps.IsIdent("end")) {
    if (ps.kind == Tok::End) ps.Fail("'end' expected");
    if (ps.IsIdent("object"))
      ReadObject(ps, c, nullptr, st);
    else
      ReadProperty(ps, *c, st);
  }
  ps.Next();
  --st.depth;
  return c;
}

// Looks at the root, then at its direct components, then at those sharing its owner; the first
// match wins, so a name inside the tree hides the same name outside.
TComponent* FindByName(TComponent& root, const std::string& name) {
  if (SameText(root.GetName(), name)) return &root;
  if (TComponent* c = root.FindComponent(name)) return c;
  if (TComponent* owner = root.GetOwner()) {
    if (TComponent* c = owner->FindComponent(name)) return c;
  }
  return nullptr;
}

void Finish(TComponent& root, ReadState& st) {
  for (const Fixup& f : st.fixups) {
    TComponent* target = FindByName(root, f.target);
    if (!target)
      throw EReadError("Error reading component text, line " + IntToStr(f.line) + ": component " + f.target +
                       " not found");
    // The setter built by TClassBuilder casts without a check, so the class must be verified
    // before the call.
    if (f.prop->RefClass && !target->InheritsFrom(f.prop->RefClass()))
      throw EReadError("Error reading component text, line " + IntToStr(f.line) + ": " + f.target + " is not a " +
                       f.prop->RefClass().Name());
    f.prop->SetRef(*f.obj, target);
  }
  // Two passes, so that no component is still marked as loading when the first Loaded runs. Owners
  // come before the components they own in both.
  for (TComponent* c : st.loaded) c->SetLoadingState(false);
  for (TComponent* c : st.loaded) c->Loaded();
}

}  // namespace

std::string ComponentToText(const TComponent& Root) {
  TFormText out;
  WriteObject(out, Root, "");
  return out.Take();
}

void WriteComponent(TStream& Stream, const TComponent& Root) { Stream.WriteString(ComponentToText(Root)); }

TComponent* TextToComponent(const std::string& Text, TComponent* AOwner) {
  Parser ps(Text);
  ReadState st;
  try {
    // No root is set in st.into, so st.created holds at most the new root; an error before it was
    // created leaves nothing to delete.
    TComponent* root = ReadObject(ps, AOwner, nullptr, st);
    if (ps.kind != Tok::End) ps.Fail("text after the last 'end'");
    Finish(*root, st);
    return root;
  } catch (...) {
    // The owner is left as it was: the partly read root goes, with everything it owns.
    for (TComponent* c : st.created) delete c;
    throw;
  }
}

TComponent* ReadComponent(TStream& Stream, TComponent* AOwner) {
  std::string text = Stream.ReadRest(true);
  const TWipeOnExit wipe(text);
  return TextToComponent(text, AOwner);
}

void ReadComponentInto(const std::string& Text, TComponent& Root) {
  Parser ps(Text);
  ReadState st;
  st.into = &Root;
  const std::string oldName = Root.GetName();
  TPropertySnapshot saved(Root);
  try {
    ReadObject(ps, nullptr, &Root, st);
    if (ps.kind != Tok::End) ps.Fail("text after the last 'end'");
    Finish(Root, st);
  } catch (...) {
    // The components the text added go; the root's own values and name come back.
    for (auto it = st.created.rbegin(); it != st.created.rend(); ++it) delete *it;
    // Runs after the added components are gone, because SetName refuses a name that an owned
    // component holds. If the text renamed the root from Form1 to Form2 and added a child called
    // Form1, the old name is free only once that child is deleted.
    saved.Restore();
    try {
      Root.SetName(oldName);
    } catch (const std::exception&) {
    }
    // Finish may not have been reached, so the loading flags are cleared here; Loaded is not
    // called for a failed load.
    Root.SetLoadingState(false);
    throw;
  }
}

}  // namespace qz
