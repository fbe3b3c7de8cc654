// Lists of text lines with joined text and name=value access.
#pragma once

#include <string>
#include <vector>

#include "framework/Classes.h"

namespace qz {

class TStream;

// Lines of byte strings. Text joins them with CR LF after every line and splits on CR, LF or
// CR LF. Names and values: the first "=" of a line separates them; names compare without
// regard to ASCII case.
class TStrings : public TPersistent {
  QZ_DECLARE_CLASS(TStrings)
 public:
  TStrings() = default;

  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises EListError for an index out of range.
  const std::string& Get(int Index) const;
  void Put(int Index, const std::string& S);
  const std::string& operator[](int Index) const { return Get(Index); }

  int Add(const std::string& S);
  void Insert(int Index, const std::string& S);
  void Delete(int Index);
  void Clear();
  void AddStrings(const TStrings& Strings);
  int IndexOf(const std::string& S) const;  // case-insensitive, -1 when absent

  std::string GetText() const;
  void SetText(const std::string& Text);

  // The part before the first "=" (the whole line when there is none... as the framework
  // does, an empty name then).
  std::string GetName(int Index) const;
  std::string GetValueFromIndex(int Index) const;
  int IndexOfName(const std::string& Name) const;
  // The value of the first line named `Name`, or "".
  std::string GetValue(const std::string& Name) const;
  // Replaces the value of the first line named `Name`, or adds "Name=Value"; an empty value
  // removes the line.
  void SetValue(const std::string& Name, const std::string& Value);

  void Assign(const TPersistent& Source) override;

  void LoadFromStream(TStream& Stream);  // from the current position to the end
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  const std::vector<std::string>& Lines() const { return lines_; }

  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent& Dest) const override;

 private:
  void Changed();

  std::vector<std::string> lines_;
  int updating_ = 0;
};

// The list of lines that TStrings describes, kept in memory.
class TStringList final : public TStrings {
  QZ_DECLARE_CLASS(TStringList)
 public:
  TStringList() = default;
};

}  // namespace qz
