// The digest frame: one raw calculation over a buffer, convenience forms over strings, hex
// strings, string lists, streams and files, the result as bytes or hex, and "before"/"after"
// events. A concrete digest supplies only the calculation and the storage of its last result.
// Every calculation is one call over one contiguous buffer, except the stream and file forms,
// which feed an incremental context (digest/QZDigestContext.h) piece by piece, so that their
// memory stays flat whatever the input's size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/QZComponent.h"
#include "digest/QZDigestContext.h"
#include "framework/Streams.h"
#include "framework/Strings.h"

namespace qz {

enum TDigestKind { dkMDX, dkSHA };

// The digest frame: the digest of a buffer, string, stream or file, kept as bytes and read as
// hex, with the before and after events around the virtual DoCalcDigest; NewDigestContext gives
// the incremental form of the same digest.
class TQZ_Digest : public TQZ_Component {
  QZ_DECLARE_CLASS(TQZ_Digest)
 public:
  explicit TQZ_Digest(TComponent* AOwner);
  ~TQZ_Digest() override;

  // OnBeforeCalcDigest, DoCalcDigest, OnAfterCalcDigest. An exception skips the rest, and the
  // stored digest keeps its old value. Every form below funnels into this one, so the events
  // fire exactly once per calculation.
  void CalcDigest(const void* Data, uint32_t DataSize);
  // The forms returning text return GetDigestHex. The argument is copied first, so a handler
  // that changes the caller's string does not change what is digested.
  std::string CalcDigestOfString(std::string S);
  // The bytes the hex string stands for (in string order); an invalid pair raises as
  // HexStrToBytes does, before any event.
  std::string CalcDigestOfHexStr(const std::string& HexStr);
  // The list's Text: every line followed by CR LF, the last one included.
  std::string CalcDigestOfLines(const TStrings& Lines);
  // The stream's whole content from its first byte, whatever its position; the stream is left
  // at its end. Read in pieces, so any size works; a read error propagates, skips the "after"
  // event and keeps the stored digest.
  void CalcDigestOfStream(TStream& Stream);
  // The whole file, read in pieces up to its end; the framework's open error propagates (before
  // any event) and the stored digest is kept.
  void CalcDigestOfFile(const std::string& FileName);

  // A started context of the algorithm the component computes now (for MDx, the one its
  // ObjectID names), for callers that feed a message in pieces themselves.
  virtual std::unique_ptr<TDigestContext> NewDigestContext() const = 0;

  // The DigestByteLen bytes of the last calculation (all zero before the first), valid until
  // the next calculation or the component's destruction.
  virtual const void* GetDigest() const = 0;
  // Two upper-case hex digits per digest byte, first byte first.
  std::string GetDigestHex() const;
  // 16 or 20, fixed by the concrete class.
  int32_t GetDigestByteLen() const { return digestByteLen_; }

  TNotifyEvent OnBeforeCalcDigest;
  TNotifyEvent OnAfterCalcDigest;

 protected:
  virtual void DoCalcDigest(const void* Data, uint32_t DataSize) = 0;
  // For the concrete constructors, and for a digest whose length follows what it references.
  void SetDigestByteLen(int32_t Len) { digestByteLen_ = Len; }

 private:
  // Events around one calculation fed by `feed(context)`, then the result stored.
  template <class Feed>
  void CalcDigestIncrementally(Feed feed);

 private:
  int32_t digestByteLen_ = 0;
};

// A new digest component for an object identifier, with no owner and its ObjectID set to `OID`
// as given; null when the identifier is not registered or names a class that is not a digest.
std::unique_ptr<TQZ_Digest> CreateDigest(const std::string& OID);

}  // namespace qz
