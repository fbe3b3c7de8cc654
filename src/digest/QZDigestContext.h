// Incremental digests: Start, any number of Update calls over the message in pieces of any
// size, Finish. The one-shot functions (ExtractDigestMD5 and the others) are these contexts
// fed once, so the two always agree; a context counts its length in 64 bits and so digests
// messages of any size, where a one-shot call is bounded by its 32-bit count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qz {

// A digest computed in pieces: Update with each piece in order, then Finish for the digest's
// bytes. The one-shot forms of the digest components are this called once.
class TDigestContext {
 public:
  virtual ~TDigestContext() = default;
  TDigestContext(const TDigestContext&) = delete;
  TDigestContext& operator=(const TDigestContext&) = delete;

  // Begins a new message, forgetting anything fed before. A new context is already started.
  virtual void Start() = 0;
  // Feeds the next Size bytes of the message; a null Data with Size 0 feeds nothing.
  virtual void Update(const void* Data, size_t Size) = 0;
  // Writes the DigestByteLen() digest bytes of the message fed since Start to Digest, first
  // output byte first, and starts a new message.
  virtual void Finish(void* Digest) = 0;
  // The digest as bytes in a string, then a new message.
  std::string Finish() {
    std::string d(DigestByteLen(), '\0');
    Finish(d.data());
    return d;
  }
  virtual size_t DigestByteLen() const = 0;
  // The compression function's block: the natural size of a piece to feed (HMAC needs it too).
  virtual size_t BlockByteLen() const = 0;

 protected:
  TDigestContext() = default;
};

// New started contexts of each algorithm; the caller owns them.
std::unique_ptr<TDigestContext> NewMD2Context();
std::unique_ptr<TDigestContext> NewMD4Context();
std::unique_ptr<TDigestContext> NewMD5Context();
std::unique_ptr<TDigestContext> NewSHA1Context();
std::unique_ptr<TDigestContext> NewRIPEMD160Context();

}  // namespace qz
