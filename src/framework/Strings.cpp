/*
 * Holds a list of byte-string lines in one vector and offers text, name=value, stream and file
 * access on top of it. The editing methods alter the vector first and then call Changed, which
 * runs OnChange unless a BeginUpdate is still open. Streams and files go through GetText and
 * SetText, so a load replaces the whole list with a single Changed call.
 */
#include "framework/Strings.h"

#include "framework/Streams.h"

namespace qz {

QZ_IMPLEMENT_CLASS(TStrings, TPersistent) {}
QZ_IMPLEMENT_CLASS(TStringList, TStrings) {}

namespace {
[[noreturn]] void IndexError(int i) { throw EListError("List index out of bounds (" + IntToStr(i) + ")"); }
}  // namespace

// The reference points into the vector, so a later change to the list can invalidate it.
const std::string& TStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return lines_[static_cast<size_t>(Index)];
}

void TStrings::Put(int Index, const std::string& S) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  lines_[static_cast<size_t>(Index)] = S;
  Changed();
}

int TStrings::Add(const std::string& S) {
  lines_.push_back(S);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S) {
  // Index may equal Count(), which appends; hence the looser bound than in Get and Delete.
  if (Index < 0 || Index > Count()) IndexError(Index);
  lines_.insert(lines_.begin() + Index, S);
  Changed();
}

void TStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  lines_.erase(lines_.begin() + Index);
  Changed();
}

void TStrings::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

void TStrings::AddStrings(const TStrings& Strings) {
  const std::vector<std::string> copy = Strings.lines_;  // the source may be this list
  lines_.insert(lines_.end(), copy.begin(), copy.end());
  Changed();
}

int TStrings::IndexOf(const std::string& S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(lines_[static_cast<size_t>(i)], S)) return i;
  return -1;
}

std::string TStrings::GetText() const {
  size_t n = 0;
  for (const std::string& l : lines_) n += l.size() + 2;
  std::string out;
  out.reserve(n);
  for (const std::string& l : lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// The lines are collected aside and swapped in at the end, so Text may refer to a line of this
// very list. "a\r\n\r\nb" gives "a", "" and "b".
void TStrings::SetText(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = Text.size();
  size_t i = 0;
  while (i < n) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(Text.substr(start, i - start));
      i += (c == '\r' && i + 1 < n && Text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last break still forms a line, but "a\n" leaves start == n and gives one line,
  // not two.
  if (start < n) lines.push_back(Text.substr(start));
  lines_.swap(lines);
  Changed();
}

std::string TStrings::GetName(int Index) const {
  const std::string& l = Get(Index);
  const size_t eq = l.find('=');
  return eq == std::string::npos ? std::string() : l.substr(0, eq);
}

std::string TStrings::GetValueFromIndex(int Index) const {
  const std::string& l = Get(Index);
  const size_t eq = l.find('=');
  return eq == std::string::npos ? std::string() : l.substr(eq + 1);
}

int TStrings::IndexOfName(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& l = lines_[static_cast<size_t>(i)];
    const size_t eq = l.find('=');
    if (eq != std::string::npos && eq == Name.size() && SameText(l.substr(0, eq), Name)) return i;
  }
  return -1;
}

std::string TStrings::GetValue(const std::string& Name) const {
  const int i = IndexOfName(Name);
  return i < 0 ? std::string() : GetValueFromIndex(i);
}

// Works on the first match only: after a removal, a later line with the same name becomes the one
// GetValue finds.
void TStrings::SetValue(const std::string& Name, const std::string& Value) {
  const int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    Put(i, Name + "=" + Value);
  } else {
    Add(Name + "=" + Value);
  }
}

void TStrings::Assign(const TPersistent& Source) {
  if (const auto* s = dynamic_cast<const TStrings*>(&Source)) {
    if (s == this) return;
    // Only the lines are copied; this list keeps its own OnChange and update depth.
    lines_ = s->lines_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::AssignTo(TPersistent& Dest) const {
  if (auto* d = dynamic_cast<TStrings*>(&Dest)) {
    d->Assign(*this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TStrings::LoadFromStream(TStream& Stream) { SetText(Stream.ReadRest()); }

void TStrings::SaveToStream(TStream& Stream) const { Stream.WriteString(GetText()); }

// The file is read before SetText runs, so an exception from reading leaves the lines as they
// were.
void TStrings::LoadFromFile(const std::string& FileName) { SetText(LoadFileToString(FileName)); }

void TStrings::SaveToFile(const std::string& FileName) const { SaveStringToFile(FileName, GetText()); }

void TStrings::EndUpdate() {
  // The notification waits for the outermost update to close; an unmatched call finds the counter
  // at 0 and does nothing.
  if (updating_ > 0 && --updating_ == 0) Changed();
}

void TStrings::Changed() {
  if (updating_ == 0 && OnChange) OnChange(this);
}

}  // namespace qz
