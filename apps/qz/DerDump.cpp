#include "qz/DerDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "der/QZDER.h"
#include "der/QZDERText.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

constexpr int kMaxDepth = 256;

[[noreturn]] void Fail(size_t offset, const std::string& what) {
  throw EASN1Error("offset " + IntToStr(static_cast<int64_t>(offset)) + ": " + what);
}

class Walker {
 public:
  explicit Walker(const std::string& data) : p_(reinterpret_cast<const uint8_t*>(data.data())) {}

  // Lists the element at `at`, which must end by `end`; returns the offset after it.
  size_t Element(size_t at, size_t end, int depth) {
    if (depth > kMaxDepth) Fail(at, "nested deeper than " + IntToStr(kMaxDepth) + " levels");
    const size_t start = at;
    if (at >= end) Fail(at, "an element begins beyond the end of its container");
    const uint8_t first = p_[at++];
    const uint32_t cls = first >> 6;
    const bool constructed = first & 0x20;
    uint32_t number = first & 0x1F;
    if (number == 0x1F) {
      number = 0;
      for (;;) {
        if (at >= end) Fail(start, "the tag runs past the end");
        if (number >> 24) Fail(start, "the tag number does not fit 31 bits");
        const uint8_t b = p_[at++];
        number = (number << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
      }
    }
    if (at >= end) Fail(start, "the length runs past the end");
    const uint8_t lb = p_[at++];
    bool indefinite = false;
    size_t length = lb;
    if (lb == 0x80) {
      if (!constructed) Fail(start, "a primitive element with the indefinite length");
      indefinite = true;
      length = 0;
    } else if (lb > 0x80) {
      const size_t octets = lb & 0x7F;
      if (octets > 4)
        Fail(start, "the length octet " + IntToHex(lb, 2) + " announces " + IntToStr(static_cast<int64_t>(octets)) +
                        " length octets, more than 4 (" + IntToStr(static_cast<int64_t>(end - at)) + " bytes follow it)");
      if (octets > end - at) Fail(start, "the length runs past the end");
      length = 0;
      for (size_t k = 0; k < octets; ++k) length = (length << 8) | p_[at++];
    }
    const size_t header = at - start;
    if (!indefinite && length > end - at)
      Fail(start, "the content of " + IntToStr(static_cast<int64_t>(length)) + " bytes runs past the end (" +
                      IntToStr(static_cast<int64_t>(end - at)) + " left)");
    Line(start, depth, header, indefinite ? -1 : static_cast<int64_t>(length), constructed, DERTagName(cls, number));
    if (!constructed) {
      const std::string v = DERValueText(cls, number, p_ + at, length);
      if (!v.empty()) out_ += "  " + v;
      out_ += '\n';
      return at + length;
    }
    out_ += '\n';
    if (!indefinite) {
      const size_t stop = at + length;
      while (at < stop) at = Element(at, stop, depth + 1);
      return stop;
    }
    for (;;) {
      if (at + 2 <= end && p_[at] == 0 && p_[at + 1] == 0) {
        Line(at, depth + 1, 2, 0, false, "EOC");
        out_ += '\n';
        return at + 2;
      }
      if (at >= end) Fail(start, "an indefinite length without its end-of-contents octets");
      at = Element(at, end, depth + 1);
    }
  }

  std::string& Out() { return out_; }

 private:
  void Line(size_t offset, int depth, size_t header, int64_t length, bool constructed, const std::string& name) {
    char buf[96];
    const std::string l = length < 0 ? "inf" : IntToStr(length);
    std::snprintf(buf, sizeof buf, "%7zu: d=%-3d hl=%zu l=%5s %s: ", offset, depth, header, l.c_str(),
                  constructed ? "cons" : "prim");
    out_ += buf;
    out_.append(static_cast<size_t>(2 * depth), ' ');
    out_ += name;
  }

  const uint8_t* p_;
  std::string out_;
};

}  // namespace

std::string DumpDER(const std::string& data, bool all) {
  Walker w(data);
  if (data.empty()) Fail(0, "no element: the input is empty");
  size_t at = w.Element(0, data.size(), 0);
  if (!all && at < data.size())
    Fail(at, IntToStr(static_cast<int64_t>(data.size() - at)) +
                 " bytes follow the element (--all lists elements one after the other)");
  while (at < data.size()) at = w.Element(at, data.size(), 0);
  return std::move(w.Out());
}

}  // namespace qz::cli
