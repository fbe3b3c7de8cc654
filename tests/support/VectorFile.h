// Reader of the standard vector files (tests/vectors): records of "name = VALUE" lines
// separated by blank lines, '#' comments. Every attribute of a record must be read by the test;
// one left unread fails the record, so a new attribute in a file cannot be silently ignored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::test {

class VectorRecord {
 public:
  std::string file;
  int line = 0;  // line of the record's first attribute

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The attribute as raw text (decimal numbers, variant names, literal Base64).
  const std::string& Text(const std::string& name) const;
  // The attribute as bytes: hex is decoded, "BB x N" repeats byte BB N times.
  std::string Bytes(const std::string& name) const;
  // The attribute as a decimal number.
  long long Number(const std::string& name) const;
  // Names of attributes not read so far.
  std::vector<std::string> Unread() const;
  // A trace label "file:line" for SCOPED_TRACE.
  std::string Where() const { return file + ":" + std::to_string(line); }

  void Set(const std::string& name, const std::string& value) { values_[name] = value; }

 private:
  std::map<std::string, std::string> values_;
  mutable std::map<std::string, bool> read_;
};

// Path of a vector file by its name ("des.txt"): $QZ_VECTORS_DIR or the build's default.
std::string VectorPath(const std::string& name);

// All records of a vector file; fails the test (and returns none) when it cannot be read.
std::vector<VectorRecord> LoadVectors(const std::string& name);

// Runs `check` on every record with a SCOPED_TRACE of file:line, then fails a record whose
// attributes were not all read. Returns the number of records checked.
template <typename Fn>
int ForEachVector(const std::string& name, Fn check) {
  int count = 0;
  for (const VectorRecord& r : LoadVectors(name)) {
    SCOPED_TRACE(r.Where());
    check(r);
    for (const std::string& n : r.Unread()) ADD_FAILURE() << "attribute '" << n << "' left unread";
    ++count;
  }
  return count;
}

// Hex helpers for tests, independent of the library's own conversions.
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace qz::test
