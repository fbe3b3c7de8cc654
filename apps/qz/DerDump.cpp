#include "qz/DerDump.h"

#include <cstdio>
#include <utility>

#include "der/QZDER.h"
#include "der/QZDERCursor.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

constexpr size_t kMaxDepth = 256;
constexpr size_t kUnbounded = SIZE_MAX;
constexpr size_t kFlushAt = 64 * 1024;

[[noreturn]] void Fail(size_t offset, const std::string& what) {
  throw EASN1Error("offset " + IntToStr(static_cast<int64_t>(offset)) + ": " + what);
}

std::string Count(size_t n) { return IntToStr(static_cast<int64_t>(n)); }

[[noreturn]] void RunsPast(size_t start, size_t length, size_t left) {
  Fail(start, "the content of " + Count(length) + " bytes runs past the end (" + Count(left) + " left)");
}

}  // namespace

DERLister::DERLister(bool all, std::function<void(const std::string&)> sink, size_t size)
    : all_(all), sink_(std::move(sink)), total_(size) {}

// Where the element being read must end by: the end of the innermost definite container, or
// the input's end when there is none (not known before it comes, unless the size was given).
size_t DERLister::Bound() const {
  for (size_t i = stack_.size(); i-- > 0;)
    if (!stack_[i].indefinite) return stack_[i].contentStart + stack_[i].length;
  return total_;
}

void DERLister::Flush(bool all) {
  if (out_.empty() || (!all && out_.size() < kFlushAt)) return;
  sink_(out_);
  out_.clear();
}

void DERLister::Line(size_t offset, size_t depth, size_t header, int64_t length, bool constructed,
                     const std::string& name) {
  char buf[96];
  const std::string l = length < 0 ? "inf" : IntToStr(length);
  std::snprintf(buf, sizeof buf, "%7zu: d=%-3zu hl=%zu l=%5s %s: ", offset, depth, header, l.c_str(),
                constructed ? "cons" : "prim");
  out_ += buf;
  out_.append(2 * depth, ' ');
  out_ += name;
}

void DERLister::Value(const std::string& text) {
  if (text.empty()) return;
  if (!valueStarted_) out_ += "  ";
  valueStarted_ = true;
  out_ += text;
}

// After an element or a container's header: close the containers that end here.
void DERLister::Settle() {
  for (;;) {
    if (stack_.empty()) {
      if (!all_) {
        topDone_ = true;
        trailingFrom_ = offset_;
      }
      return;
    }
    const Frame& top = stack_.back();
    if (!top.indefinite && offset_ == top.contentStart + top.length) {
      stack_.pop_back();
      continue;
    }
    if (top.indefinite && offset_ == Bound())
      Fail(top.start, "an indefinite length without its end-of-contents octets");
    return;
  }
}

void DERLister::ElementDone() {
  out_ += '\n';
  Flush(false);
  Settle();
}

void DERLister::Header(uint8_t byte) {
  const size_t depth = stack_.size();
  const bool inIndefinite = !stack_.empty() && stack_.back().indefinite;
  if (headerLen_ == 0) start_ = offset_;
  // Two zero octets in indefinite content end it (X.690, 8.1.5): a first zero waits for the
  // second before it is taken for an element.
  const bool zeroSoFar = inIndefinite && headerLen_ == 1 && header_[0] == 0;
  const bool couldEnd = inIndefinite && byte == 0 && (headerLen_ == 0 || zeroSoFar);
  const bool pastBound = offset_ >= Bound();
  // An element is checked for its depth before anything else of it is read.
  if ((headerLen_ == 0 && !couldEnd) || (zeroSoFar && (!couldEnd || pastBound)))
    if (depth > kMaxDepth) Fail(start_, "nested deeper than " + Count(kMaxDepth) + " levels");
  if (pastBound) {
    const TDERHeader h = ReadDERHeader(header_, headerLen_);
    Fail(start_, h.Fault == TDERHeader::TruncatedTag ? "the tag runs past the end" : "the length runs past the end");
  }
  // A tag padded with zero base-128 digits grows without reaching a number too large: past the
  // longest header that means something, it is refused rather than stored beyond the buffer.
  if (headerLen_ == sizeof header_)
    Fail(start_, "the tag and length run past " + Count(sizeof header_) + " bytes, longer than any header");
  header_[headerLen_++] = byte;
  ++offset_;
  if (couldEnd && headerLen_ == 2) {
    headerLen_ = 0;
    Line(start_, depth, 2, 0, false, "EOC");
    stack_.pop_back();
    ElementDone();
    return;
  }
  if (couldEnd) return;
  const TDERHeader h = ReadDERHeader(header_, headerLen_);
  switch (h.Fault) {
    case TDERHeader::None:
      break;
    case TDERHeader::TruncatedTag:
    case TDERHeader::TruncatedLength:
      return;  // more to come
    case TDERHeader::TagTooLarge:
      Fail(start_, "the tag number does not fit 31 bits");
    case TDERHeader::TooManyLengthOctets: {
      // The message counts the bytes after the length octet, up to the container's end or, at
      // the top, the input's: then it waits for the end of the input.
      char octet[3];
      std::snprintf(octet, sizeof octet, "%02X", header_[h.FaultAt]);
      tooLong_ = "the length octet " + std::string(octet) + " announces " + Count(h.LengthOctets) +
                 " length octets, more than 4 (";
      const size_t bound = Bound();
      if (bound != kUnbounded) Fail(start_, tooLong_ + Count(bound - offset_) + " bytes follow it)");
      trailingFrom_ = offset_;
      topDone_ = true;
      return;
    }
  }
  headerLen_ = 0;
  if (h.Indefinite && !h.Constructed) Fail(start_, "a primitive element with the indefinite length");
  const size_t bound = Bound();
  if (!h.Indefinite && bound != kUnbounded && h.Length > bound - offset_) RunsPast(start_, h.Length, bound - offset_);
  Line(start_, depth, h.HeaderSize, h.Indefinite ? -1 : static_cast<int64_t>(h.Length), h.Constructed,
       DERTagName(h.TagClass, h.TagNumber));
  if (h.Constructed) {
    out_ += '\n';
    stack_.push_back({start_, offset_, h.Length, h.Indefinite});
    Settle();
    return;
  }
  valueStarted_ = false;
  value_.emplace(h.TagClass, h.TagNumber, h.Length);
  contentStart_ = offset_;
  contentLength_ = h.Length;
  remaining_ = h.Length;
  inContent_ = true;
  if (remaining_ == 0) {
    std::string text;
    value_->Finish(text);
    Value(text);
    inContent_ = false;
    ElementDone();
  }
}

void DERLister::Update(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (topDone_) {
      offset_ += size;  // trailing bytes, only counted
      return;
    }
    if (!inContent_) {
      Header(*data++);
      --size;
      continue;
    }
    const size_t k = std::min(remaining_, size);
    std::string text;
    value_->Update(data, k, text);
    Value(text);
    data += k;
    size -= k;
    offset_ += k;
    remaining_ -= k;
    if (remaining_ == 0) {
      text.clear();
      value_->Finish(text);
      Value(text);
      inContent_ = false;
      ElementDone();
    } else {
      Flush(false);
    }
  }
}

void DERLister::Finish() {
  if (offset_ == 0) Fail(0, "no element: the input is empty");
  if (!tooLong_.empty()) Fail(start_, tooLong_ + Count(offset_ - trailingFrom_) + " bytes follow it)");
  if (topDone_) {
    if (offset_ > trailingFrom_)
      Fail(trailingFrom_,
           Count(offset_ - trailingFrom_) + " bytes follow the element (--all lists elements one after the other)");
    Flush(true);
    return;
  }
  // What the whole input would have shown at the first element that claims more than follows.
  for (const Frame& f : stack_)
    if (!f.indefinite && f.contentStart + f.length > offset_) RunsPast(f.start, f.length, offset_ - f.contentStart);
  if (headerLen_ > 0) {
    if (stack_.size() > kMaxDepth) Fail(start_, "nested deeper than " + Count(kMaxDepth) + " levels");
    const TDERHeader h = ReadDERHeader(header_, headerLen_);
    Fail(start_, h.Fault == TDERHeader::TruncatedTag ? "the tag runs past the end" : "the length runs past the end");
  }
  if (inContent_) RunsPast(start_, contentLength_, offset_ - contentStart_);
  if (!stack_.empty()) Fail(stack_.back().start, "an indefinite length without its end-of-contents octets");
  Flush(true);
}

std::string DumpDER(const std::string& data, bool all) {
  std::string listing;
  DERLister lister(
      all, [&](const std::string& piece) { listing += piece; }, data.size());
  lister.Update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  lister.Finish();
  return listing;
}

}  // namespace qz::cli
