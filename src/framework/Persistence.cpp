#include "framework/Persistence.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "framework/Streams.h"
#include "framework/Strings.h"

namespace qz {

// ---- writing ----

std::string QuoteString(const std::string& Bytes) {
  if (Bytes.empty()) return "''";
  std::string out;
  bool inQuote = false;
  for (unsigned char c : Bytes) {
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
      out += IntToStr(c);
    }
  }
  if (inQuote) out += '\'';
  return out;
}

namespace {

void WriteProperties(std::string& out, const TObject& obj, const std::string& indent, const std::string& prefix) {
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->Name == "Name" && prefix.empty()) continue;  // written on the object line
    if (!p->ShouldStore(obj)) continue;
    const std::string name = prefix + p->Name;
    switch (p->Kind) {
      case TPropKind::String:
        out += indent + name + " = " + QuoteString(p->GetStr(obj)) + "\n";
        break;
      case TPropKind::Integer:
      case TPropKind::Cardinal:
      case TPropKind::Boolean:
      case TPropKind::Enumeration:
      case TPropKind::Component:
        out += indent + name + " = " + p->ValueText(obj) + "\n";
        break;
      case TPropKind::Strings: {
        const auto* list = static_cast<const TStrings*>(p->GetObj(obj));
        if (!list || list->Count() == 0) break;
        out += indent + name + " = (";
        for (const std::string& l : list->Lines()) out += "\n" + indent + "  " + QuoteString(l);
        out += ")\n";
        break;
      }
      case TPropKind::Object: {
        const TPersistent* sub = p->GetObj(obj);
        if (sub) WriteProperties(out, *sub, indent, name + ".");
        break;
      }
      case TPropKind::Event:
        break;
    }
  }
}

void WriteObject(std::string& out, const TComponent& c, const std::string& indent) {
  out += indent + "object " + (c.GetName().empty() ? std::string() : c.GetName() + ": ") + c.ClassName() + "\n";
  WriteProperties(out, c, indent + "  ", "");
  for (int i = 0; i < c.ComponentCount(); ++i) WriteObject(out, *c.Components(i), indent + "  ");
  out += indent + "end\n";
}

// ---- reading ----

enum class Tok { End, Ident, String, Number, Symbol };

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) { Next(); }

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
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_' || s_[p_] == '.'))
        text += s_[p_++];
      kind = Tok::Ident;
    } else if (c == '\'' || c == '#') {
      ReadString();
      kind = Tok::String;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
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
    for (;;) {
      if (p_ < s_.size() && s_[p_] == '\'') {
        ++p_;
        for (;;) {
          if (p_ >= s_.size() || s_[p_] == '\n' || s_[p_] == '\r') Fail("unterminated string");
          if (s_[p_] == '\'') {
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

struct Fixup {
  TComponent* obj;
  const TPropInfo* prop;
  std::string target;
  int line;
};

struct ReadState {
  std::vector<TComponent*> loaded;
  std::vector<Fixup> fixups;
};

int64_t ParseOrdinal(Parser& ps, const TPropInfo& p) {
  if (p.Kind == TPropKind::Boolean) {
    if (ps.IsIdent("True")) return ps.Next(), 1;
    if (ps.IsIdent("False")) return ps.Next(), 0;
    ps.Fail("Boolean value expected for " + p.Name);
  }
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
  if (!fits) ps.Fail("value " + ps.text + " out of range for " + p.Name);
  ps.Next();
  return v;
}

void ReadProperty(Parser& ps, TComponent& comp, ReadState& st) {
  const int line = ps.line;
  const std::string path = ps.TakeIdent();
  ps.Expect('=');
  // "Sub.Prop" walks owned sub-objects.
  TObject* target = &comp;
  std::string name = path;
  for (size_t dot; (dot = name.find('.')) != std::string::npos;) {
    const TPropInfo* sp = target->ClassType().FindProperty(name.substr(0, dot));
    if (!sp || sp->Kind != TPropKind::Object) ps.Fail("Property " + path + " does not exist");
    target = sp->GetObj(*target);
    if (!target) ps.Fail("Property " + path + " does not exist");
    name = name.substr(dot + 1);
  }
  const TPropInfo* p = target->ClassType().FindProperty(name);
  if (!p || p->Kind == TPropKind::Event || p->Kind == TPropKind::Object) ps.Fail("Property " + path + " does not exist");
  switch (p->Kind) {
    case TPropKind::String: {
      if (ps.kind != Tok::String) ps.Fail("string expected for " + path);
      const std::string v = ps.text;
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
      if (target != &comp) ps.Fail("Property " + path + " does not exist");
      const std::string ref = ps.TakeIdent();
      st.fixups.push_back({&comp, p, ref, line});
      break;
    }
    case TPropKind::Strings: {
      ps.Expect('(');
      auto* list = static_cast<TStrings*>(p->GetObj(*target));
      list->BeginUpdate();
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
  ps.Next();
  std::string name, cls = ps.TakeIdent();
  if (ps.IsSymbol(':')) {
    ps.Next();
    name = cls;
    cls = ps.TakeIdent();
  }
  TComponent* c = into;
  std::unique_ptr<TComponent> holder;
  if (!c) {
    const TClass* k = FindClass(cls);
    if (!k) ps.Fail("Class " + cls + " not found");
    if (!k->CanCreate()) ps.Fail("Class " + cls + " cannot be created");
    c = k->Create(nullptr);
    holder.reset(c);
  } else if (!SameText(c->ClassName(), cls)) {
    ps.Fail("Class " + cls + " does not match " + c->ClassName());
  }
  c->SetLoadingState(true);
  st.loaded.push_back(c);
  if (holder && owner) {
    owner->InsertComponent(c);  // the owner now destroys it, also on failure below
    holder.release();
  }
  if (!name.empty()) c->SetName(name);
  while (!ps.IsIdent("end")) {
    if (ps.kind == Tok::End) ps.Fail("'end' expected");
    if (ps.IsIdent("object")) ReadObject(ps, c, nullptr, st);
    else ReadProperty(ps, *c, st);
  }
  ps.Next();
  holder.release();
  return c;
}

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
      throw EReadError("Error reading component text, line " + IntToStr(f.line) + ": component " + f.target + " not found");
    if (f.prop->RefClass && !target->InheritsFrom(f.prop->RefClass()))
      throw EReadError("Error reading component text, line " + IntToStr(f.line) + ": " + f.target + " is not a " +
                       f.prop->RefClass().Name());
    f.prop->SetRef(*f.obj, target);
  }
  for (TComponent* c : st.loaded) c->SetLoadingState(false);
  for (TComponent* c : st.loaded) c->Loaded();
}

}  // namespace

std::string ComponentToText(const TComponent& Root) {
  std::string out;
  WriteObject(out, Root, "");
  return out;
}

void WriteComponent(TStream& Stream, const TComponent& Root) { Stream.WriteString(ComponentToText(Root)); }

TComponent* TextToComponent(const std::string& Text, TComponent* AOwner) {
  Parser ps(Text);
  ReadState st;
  std::unique_ptr<TComponent> guard;
  TComponent* root = nullptr;
  try {
    root = ReadObject(ps, AOwner, nullptr, st);
    if (!AOwner) guard.reset(root);
    if (ps.kind != Tok::End) ps.Fail("text after the last 'end'");
    Finish(*root, st);
  } catch (...) {
    if (root && AOwner) delete root;
    throw;
  }
  guard.release();
  return root;
}

TComponent* ReadComponent(TStream& Stream, TComponent* AOwner) { return TextToComponent(Stream.ReadRest(), AOwner); }

void ReadComponentInto(const std::string& Text, TComponent& Root) {
  Parser ps(Text);
  ReadState st;
  ReadObject(ps, nullptr, &Root, st);
  if (ps.kind != Tok::End) ps.Fail("text after the last 'end'");
  Finish(Root, st);
}

}  // namespace qz
