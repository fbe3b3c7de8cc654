/*
 * Runs one cipher call, described by a PeerCall, through OpenSSL, Crypto++ or Nettle, giving
 * results to compare with or nothing where the library cannot serve the call. PeerRun rejects
 * impossible combinations of cipher, mode and padding, then hands the call to the runner of the
 * chosen library; PeerRunAny tries the libraries in turn until one answers. An empty optional
 * means "not available here", while a failed final step in OpenSSL throws. Without padding, the
 * runners cipher the length CipheredLength gives and return the remaining tail unchanged, so their
 * outputs can be compared byte for byte. PeerHas and PeerKeyLengths tell what a library offers
 * without running a cipher.
 */
#include "support/CipherPeer.h"

// Both macros must stand before the library headers: the first silences OpenSSL's deprecation
// warnings, the second makes the namespace CryptoPP::Weak, used for ARC4 below, available.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cryptopp/aes.h>
#include <cryptopp/algparam.h>
#include <cryptopp/arc4.h>
#include <cryptopp/argnames.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc2.h>
#include <cryptopp/rc5.h>
#include <cryptopp/safer.h>
#include <cryptopp/skipjack.h>

#include <nettle/arcfour.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/des.h>

#include <algorithm>
#include <stdexcept>

namespace qz::test {
namespace {

// Views a string's storage as bytes without copying, so the pointer holds only until the string is
// resized or destroyed. The constness of the argument picks the overload: inputs are read-only,
// outputs and vectors writable.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint8_t* B(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

bool IsBlockMode(PeerMode m) { return m == PeerMode::ECB || m == PeerMode::CBC; }

// The part of the data a peer ciphers: whole blocks in ECB and CBC without padding, the rest
// is appended unchanged afterwards.
size_t CipheredLength(const PeerCall& call) {
  // For example, 20 bytes under DES in unpadded CBC give 20 / 8 * 8 = 16, leaving a tail of 4.
  // With PKCS #7, or in a feedback, counter or stream mode, the full length is ciphered.
  const size_t kBlock = PeerBlockBytes(call.cipher);
  if (IsBlockMode(call.mode) && !call.pkcs7) return call.data.size() / kBlock * kBlock;
  return call.data.size();
}

// ---- OpenSSL EVP ----

// Loaded once and unloaded at exit, which the leak checker would otherwise report.
struct Providers {
  // The older ciphers, such as Blowfish, CAST5 and RC4, live in the legacy provider. Loading a
  // provider explicitly stops OpenSSL from loading the default one by itself, so that one, which
  // has AES, is loaded here too.
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  ~Providers() {
    if (legacy) OSSL_PROVIDER_unload(legacy);
    if (deflt) OSSL_PROVIDER_unload(deflt);
  }
};

// Builds the name under which OpenSSL is asked for the cipher; an empty string means there is
// none. AES with a 32-byte key in CBC becomes "AES-256-CBC". The key length matters for AES alone,
// and its default lets PeerHas ask without a key.
std::string EvpName(PeerCipher c, PeerMode m, size_t keyBytes = 16) {
  const char* base = nullptr;
  // Declared outside the switch because base points into it until the name is put together at the
  // end.
  std::string aes;
  switch (c) {
    case PeerCipher::AES:
      if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32) return "";
      aes = "AES-" + std::to_string(8 * keyBytes);
      base = aes.c_str();
      break;
    case PeerCipher::DES:
      base = "DES";
      break;
    case PeerCipher::TripleDES:
      base = "DES-EDE3";
      break;
    case PeerCipher::Blowfish:
      base = "BF";
      break;
    case PeerCipher::CAST128:
      base = "CAST5";
      break;
    case PeerCipher::IDEA:
      base = "IDEA";
      break;
    case PeerCipher::RC2:
      base = "RC2";
      break;
    case PeerCipher::RC5:
      base = "RC5";
      break;
    case PeerCipher::RC4:
      return m == PeerMode::Stream ? "RC4" : "";
    default:
      return "";  // SAFER and Skipjack are not in OpenSSL
  }
  if (m == PeerMode::Stream) return "";
  // OpenSSL's CFB and OFB without a number feed back whole blocks.
  return std::string(base) + "-" + PeerModeName(m);
}

// Owns a fetched cipher. The pointer stays null for an empty name or one the providers do not
// have, and callers take null as "not available".
struct EvpCipher {
  EVP_CIPHER* cipher = nullptr;
  explicit EvpCipher(const std::string& name) {
    // A function-local static, so the providers are loaded before the first fetch, and once
    // however many ciphers are made.
    static Providers providers;
    if (!name.empty()) cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  }
  ~EvpCipher() { EVP_CIPHER_free(cipher); }
};

struct EvpContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~EvpContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Initializes in two steps, sets the cipher's parameters in between, then ciphers all the data
// with one update and one final call.
std::optional<std::string> RunOpenSSL(const PeerCall& call) {
  EvpCipher c(EvpName(call.cipher, call.mode, call.key.size()));
  if (!c.cipher) return std::nullopt;
  const size_t kBlock = PeerBlockBytes(call.cipher);
  EvpContext e;
  const int enc = call.encrypt ? 1 : 0;
  // Selects cipher and direction without a key. Key length, RC2's effective bits and RC5's rounds
  // all shape the key schedule, so they must be set before the second initialization supplies the
  // key.
  if (EVP_CipherInit_ex(e.ctx, c.cipher, nullptr, nullptr, nullptr, enc) != 1) return std::nullopt;
  // AES already has its key length fixed by the name. For the others, a length the cipher refuses
  // ends in an empty result.
  if (call.cipher != PeerCipher::AES && EVP_CIPHER_CTX_set_key_length(e.ctx, int(call.key.size())) != 1)
    return std::nullopt;
  if (call.cipher == PeerCipher::RC2 &&
      EVP_CIPHER_CTX_ctrl(e.ctx, EVP_CTRL_SET_RC2_KEY_BITS, int(call.effectiveBits), nullptr) != 1)
    return std::nullopt;
  // Zero rounds means the caller did not choose, and the library's own default stays.
  if (call.cipher == PeerCipher::RC5 && call.rounds &&
      EVP_CIPHER_CTX_ctrl(e.ctx, EVP_CTRL_SET_RC5_ROUNDS, call.rounds, nullptr) != 1)
    return std::nullopt;
  // OpenSSL reads a whole block through this pointer where the mode uses a vector, so a shorter
  // one is not passed on.
  const uint8_t* iv = call.iv.size() >= kBlock ? B(call.iv) : nullptr;
  if (EVP_CipherInit_ex(e.ctx, nullptr, nullptr, B(call.key), iv, enc) != 1) return std::nullopt;
  EVP_CIPHER_CTX_set_padding(e.ctx, call.pkcs7 ? 1 : 0);
  const size_t n = CipheredLength(call);
  // Padding can lengthen the output by up to a block: 16 bytes of DES input become 24, and the
  // buffer has 32. The two counts give the true length afterwards.
  std::string out(n + 2 * kBlock, '\0');
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(e.ctx, B(out), &n1, B(call.data), int(n)) != 1) return std::nullopt;
  // Reached when decryption meets bad padding, for instance. It throws instead of returning an
  // empty result, which would look like a library without the cipher.
  if (EVP_CipherFinal_ex(e.ctx, B(out) + n1, &n2) != 1) throw std::runtime_error("OpenSSL: bad decrypt");
  out.resize(size_t(n1 + n2));
  // With PKCS #7, n is the full length and nothing is appended.
  return out + call.data.substr(n);
}

// ---- Crypto++ ----

template <typename Mode>
std::string CryptoPPMode(const PeerCall& call, const std::string& key, const std::string& iv, const std::string& in) {
  // ECB takes no vector, so the parameter is added only for modes that can use one. It refers to
  // the caller's bytes without copying them, hence iv must live until SetKey is done.
  Mode m;
  CryptoPP::AlgorithmParameters params;
  if (m.IVRequirement() != CryptoPP::SimpleKeyingInterface::NOT_RESYNCHRONIZABLE)
    params(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(B(iv), iv.size()));
  // Only the ciphers with a round count take the parameter; Crypto++ raises for one left unused.
  const bool hasRounds =
      call.cipher == PeerCipher::RC5 || call.cipher == PeerCipher::SaferK || call.cipher == PeerCipher::SaferSK;
  if (call.rounds && hasRounds) params(CryptoPP::Name::Rounds(), call.rounds);
  // RC2's effective bits are separate from the length of its key, so they are passed explicitly.
  if (call.cipher == PeerCipher::RC2) params(CryptoPP::Name::EffectiveKeyLength(), int(call.effectiveBits));
  m.SetKey(B(key), key.size(), params);
  std::string out(in.size(), '\0');
  if (!in.empty()) m.ProcessData(B(out), B(in), in.size());
  return out;
}

// Turns "abcdefghij" into "hgfedcbaij": a tail shorter than a block keeps its order. Applying it
// twice restores the input, so the same function serves before and after ciphering.
std::string ReverseEachBlock(std::string s) {
  constexpr size_t kBlock = 8;  // Skipjack's
  for (size_t o = 0; o + kBlock <= s.size(); o += kBlock) std::reverse(s.begin() + o, s.begin() + o + kBlock);
  return s;
}

// `reversed`: Crypto++ reads Skipjack's key, blocks and vector in the opposite byte order.
template <typename Cipher>
std::optional<std::string> CryptoPPCipher(const PeerCall& call, bool reversed = false) {
  using namespace CryptoPP;
  const size_t n = CipheredLength(call), kBlock = PeerBlockBytes(call.cipher);
  std::string key = call.key, iv = call.iv;
  // A missing or short vector is filled up with zeros, a longer one cut to a block.
  iv.resize(kBlock, '\0');
  std::string in = call.data.substr(0, n);
  if (reversed) {  // whole blocks, so that each can be turned round; the excess is cut off below
    std::reverse(key.begin(), key.end());
    std::reverse(iv.begin(), iv.end());
    // Ten bytes in CFB, say, grow to (10 + 7) / 8 * 8 = 16. Without the fill, the last two bytes
    // would not be turned round and would meet the wrong bytes of the keystream.
    in.resize((n + kBlock - 1) / kBlock * kBlock, '\0');
    in = ReverseEachBlock(in);
  }
  std::string out;
  try {
    const bool e = call.encrypt;
    switch (call.mode) {
      case PeerMode::ECB:
        out = e ? CryptoPPMode<typename ECB_Mode<Cipher>::Encryption>(call, key, iv, in)
                : CryptoPPMode<typename ECB_Mode<Cipher>::Decryption>(call, key, iv, in);
        break;
      case PeerMode::CBC:
        out = e ? CryptoPPMode<typename CBC_Mode<Cipher>::Encryption>(call, key, iv, in)
                : CryptoPPMode<typename CBC_Mode<Cipher>::Decryption>(call, key, iv, in);
        break;
      case PeerMode::CFB:
        out = e ? CryptoPPMode<typename CFB_Mode<Cipher>::Encryption>(call, key, iv, in)
                : CryptoPPMode<typename CFB_Mode<Cipher>::Decryption>(call, key, iv, in);
        break;
      case PeerMode::OFB:
        // OFB and CTR only XOR a keystream onto the data, so the encryption object also decrypts.
        out = CryptoPPMode<typename OFB_Mode<Cipher>::Encryption>(call, key, iv, in);
        break;
      case PeerMode::CTR:
        out = CryptoPPMode<typename CTR_Mode<Cipher>::Encryption>(call, key, iv, in);
        break;
      case PeerMode::Stream:
        return std::nullopt;
    }
  } catch (const CryptoPP::InvalidArgument&) {  // key length or rounds the peer does not take
    return std::nullopt;
  }
  if (reversed) out = ReverseEachBlock(out);
  // Cuts off the fill added for reversed ciphers; otherwise the length is already n.
  out.resize(n);
  return out + call.data.substr(n);
}

// RC4 applies the same XOR in both directions, so call.encrypt is not consulted.
std::optional<std::string> CryptoPPArc4(const PeerCall& call) {
  if (call.mode != PeerMode::Stream) return std::nullopt;
  try {
    CryptoPP::Weak::ARC4 rc4(B(call.key), call.key.size());
    std::string out(call.data.size(), '\0');
    if (!out.empty()) rc4.ProcessData(B(out), B(call.data), out.size());
    return out;
  } catch (const CryptoPP::InvalidArgument&) {
    return std::nullopt;
  }
}

std::optional<std::string> RunCryptoPP(const PeerCall& call) {
  // The mode objects are driven through ProcessData, which neither adds nor removes padding.
  if (call.pkcs7) return std::nullopt;
  switch (call.cipher) {
    case PeerCipher::DES:
      return CryptoPPCipher<CryptoPP::DES>(call);
    case PeerCipher::TripleDES:
      return CryptoPPCipher<CryptoPP::DES_EDE3>(call);
    case PeerCipher::Blowfish:
      return CryptoPPCipher<CryptoPP::Blowfish>(call);
    case PeerCipher::CAST128:
      return CryptoPPCipher<CryptoPP::CAST128>(call);
    case PeerCipher::IDEA:
      return CryptoPPCipher<CryptoPP::IDEA>(call);
    case PeerCipher::RC2:
      return CryptoPPCipher<CryptoPP::RC2>(call);
    case PeerCipher::RC4:
      return CryptoPPArc4(call);
    case PeerCipher::RC5:
      return CryptoPPCipher<CryptoPP::RC5>(call);
    case PeerCipher::SaferK:
      return CryptoPPCipher<CryptoPP::SAFER_K>(call);
    case PeerCipher::SaferSK:
      return CryptoPPCipher<CryptoPP::SAFER_SK>(call);
    case PeerCipher::Skipjack:
      return CryptoPPCipher<CryptoPP::SKIPJACK>(call, true);
    case PeerCipher::AES:
      return CryptoPPCipher<CryptoPP::AES>(call);
  }
  return std::nullopt;
}

// ---- Nettle (no OFB; no IDEA, RC5, SAFER or Skipjack) ----

struct NettleBlock {
  // One call uses one cipher, so the contexts share storage. NettleKey decides which member is
  // live, and the function pointers it sets must match that member; the address of the union
  // serves as the address of each.
  union {
    des_ctx des;
    des3_ctx des3;
    blowfish_ctx bf;
    cast128_ctx cast;
    arctwo_ctx rc2;
  } ctx;
  nettle_cipher_func* encrypt = nullptr;
  nettle_cipher_func* decrypt = nullptr;
};

// Nettle's functions take their own context type; these adapters give them the generic one.
template <typename Ctx, void (*F)(const Ctx*, size_t, uint8_t*, const uint8_t*)>
void Adapt(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  // The cast is applied to the context, not to the function: calling a function through a pointer
  // of an incompatible type would be undefined.
  F(static_cast<const Ctx*>(ctx), length, dst, src);
}

// Nettle's RC2 functions take a context that is not const, though they do not change it.
template <void (*F)(arctwo_ctx*, size_t, uint8_t*, const uint8_t*)>
void AdaptArctwo(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  // Dropping const is permitted because the context lies in a NettleBlock that is not itself
  // const.
  F(static_cast<arctwo_ctx*>(const_cast<void*>(ctx)), length, dst, src);
}

// Sets up the key schedule and both block functions together. On false, k must not be used.
bool NettleKey(const PeerCall& call, NettleBlock& k) {
  const PeerKeyRange r = PeerKeyLengths(PeerLibrary::Nettle, call.cipher);
  // Checked first because the DES and triple DES setters take no length and would read past a
  // short key. A maximum of 0 marks a cipher not offered through Nettle.
  if (r.max == 0 || call.key.size() < r.min || call.key.size() > r.max) return false;
  switch (call.cipher) {
    case PeerCipher::DES:
      des_set_key(&k.ctx.des, B(call.key));  // false for a weak key, which is still set
      k.encrypt = Adapt<des_ctx, des_encrypt>;
      k.decrypt = Adapt<des_ctx, des_decrypt>;
      return true;
    case PeerCipher::TripleDES:
      des3_set_key(&k.ctx.des3, B(call.key));
      k.encrypt = Adapt<des3_ctx, des3_encrypt>;
      k.decrypt = Adapt<des3_ctx, des3_decrypt>;
      return true;
    case PeerCipher::Blowfish:
      blowfish_set_key(&k.ctx.bf, call.key.size(), B(call.key));  // false for a weak key, which is still set
      k.encrypt = Adapt<blowfish_ctx, blowfish_encrypt>;
      k.decrypt = Adapt<blowfish_ctx, blowfish_decrypt>;
      return true;
    case PeerCipher::CAST128:
      cast5_set_key(&k.ctx.cast, call.key.size(), B(call.key));
      k.encrypt = Adapt<cast128_ctx, cast128_encrypt>;
      k.decrypt = Adapt<cast128_ctx, cast128_decrypt>;
      return true;
    case PeerCipher::RC2:
      // Refuses 0 and anything above 1024 before Nettle sees it; 64, for example, goes through.
      if (call.effectiveBits == 0 || call.effectiveBits > 1024) return false;
      arctwo_set_key_ekb(&k.ctx.rc2, call.key.size(), B(call.key), call.effectiveBits);
      k.encrypt = AdaptArctwo<arctwo_encrypt>;
      k.decrypt = AdaptArctwo<arctwo_decrypt>;
      return true;
    default:
      return false;
  }
}

std::optional<std::string> RunNettle(const PeerCall& call) {
  if (call.pkcs7 || !PeerHas(PeerLibrary::Nettle, call.cipher, call.mode)) return std::nullopt;
  if (call.cipher == PeerCipher::RC4) {
    const PeerKeyRange r = PeerKeyLengths(PeerLibrary::Nettle, call.cipher);
    if (call.key.size() < r.min || call.key.size() > r.max) return std::nullopt;
    arcfour_ctx rc4;
    arcfour_set_key(&rc4, call.key.size(), B(call.key));
    std::string out(call.data.size(), '\0');
    arcfour_crypt(&rc4, out.size(), B(out), B(call.data));
    return out;
  }
  NettleBlock k;
  if (!NettleKey(call, k)) return std::nullopt;
  const size_t n = CipheredLength(call);
  // The output starts as a copy of the data and its first n bytes are overwritten, so an unpadded
  // tail is already in place. The vector is copied because Nettle's CBC and CFB functions update
  // it as they go.
  std::string out = call.data, iv = call.iv;
  // AES, the one cipher here with 16-byte blocks, has been turned away by PeerHas before this
  // point.
  constexpr size_t kBlock = 8;  // the ciphers Nettle is asked for here
  iv.resize(kBlock, '\0');
  if (n) {
    switch (call.mode) {
      case PeerMode::ECB:
        (call.encrypt ? k.encrypt : k.decrypt)(&k.ctx, n, B(out), B(call.data));
        break;
      case PeerMode::CBC:
        if (call.encrypt)
          cbc_encrypt(&k.ctx, k.encrypt, kBlock, B(iv), n, B(out), B(call.data));
        else
          cbc_decrypt(&k.ctx, k.decrypt, kBlock, B(iv), n, B(out), B(call.data));
        break;
      case PeerMode::CFB:  // the block function encrypts in both directions
        if (call.encrypt)
          cfb_encrypt(&k.ctx, k.encrypt, kBlock, B(iv), n, B(out), B(call.data));
        else
          cfb_decrypt(&k.ctx, k.encrypt, kBlock, B(iv), n, B(out), B(call.data));
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

// The checks shared by the libraries come before the dispatch.
std::optional<std::string> PeerRun(PeerLibrary library, const PeerCall& call) {
  // Stream mode and RC4 go together: RC4 in CBC is refused, and so is DES as a stream.
  if ((call.mode == PeerMode::Stream) != (call.cipher == PeerCipher::RC4)) return std::nullopt;
  if (call.pkcs7 && !IsBlockMode(call.mode)) return std::nullopt;
  switch (library) {
    case PeerLibrary::OpenSSL:
      return RunOpenSSL(call);
    case PeerLibrary::CryptoPP:
      return RunCryptoPP(call);
    case PeerLibrary::Nettle:
      return RunNettle(call);
  }
  return std::nullopt;
}

// The order of kPeerLibraries decides who answers when several could. The caller may pass null for
// used, and it is left untouched if no library answers. An exception from a runner ends the
// search.
std::optional<std::string> PeerRunAny(const PeerCall& call, PeerLibrary* used) {
  for (PeerLibrary library : kPeerLibraries) {
    std::optional<std::string> out = PeerRun(library, call);
    if (!out) continue;
    if (used) *used = library;
    return out;
  }
  return std::nullopt;
}

// Answers for cipher and mode alone; a key length or round count can still make PeerRun return
// nothing.
bool PeerHas(PeerLibrary library, PeerCipher cipher, PeerMode mode) {
  if ((mode == PeerMode::Stream) != (cipher == PeerCipher::RC4)) return false;
  switch (library) {
    case PeerLibrary::OpenSSL:
      // Asks by an actual fetch, so the answer follows what the installed OpenSSL was built with.
      return EvpCipher(EvpName(cipher, mode)).cipher != nullptr;
    case PeerLibrary::CryptoPP:
      // Its Skipjack reads blocks in the opposite byte order, so its counter counts from the
      // other end of the block.
      return !(cipher == PeerCipher::Skipjack && mode == PeerMode::CTR);
    case PeerLibrary::Nettle:
      // Nettle has AES, but not as this table's one-context block functions; OpenSSL and
      // Crypto++ cover it, and CTR.
      if (mode == PeerMode::OFB || mode == PeerMode::CTR) return false;
      return PeerKeyLengths(library, cipher).max != 0;
  }
  return false;
}

// Gives the shortest and longest key in bytes. Callers recognize a cipher the library lacks by a
// maximum of 0, not by the minimum, since RC5 may have an empty key. The first switch holds
// ciphers that need no further choice by library, the second the rest.
PeerKeyRange PeerKeyLengths(PeerLibrary library, PeerCipher cipher) {
  switch (cipher) {
    case PeerCipher::DES:
      return {8, 8};
    case PeerCipher::TripleDES:
      return {24, 24};
    case PeerCipher::CAST128:
      return {5, 16};
    case PeerCipher::RC2:
      return {1, 128};
    case PeerCipher::RC4:
      return {1, 256};
    case PeerCipher::AES:
      // These are bounds, not a list: 16, 24 and 32 are valid, while a length between them yields
      // no result from either library.
      return library == PeerLibrary::Nettle ? PeerKeyRange{} : PeerKeyRange{16, 32};
    default:
      break;
  }
  switch (library) {
    case PeerLibrary::OpenSSL:
      switch (cipher) {
        case PeerCipher::Blowfish:
          return {1, 72};
        case PeerCipher::IDEA:
          return {16, 16};
        case PeerCipher::RC5:
          return {0, 255};
        default:
          return {};
      }
    case PeerLibrary::CryptoPP:
      switch (cipher) {
        case PeerCipher::Blowfish:
          return {4, 56};
        case PeerCipher::IDEA:
          return {16, 16};
        case PeerCipher::RC5:
          return {0, 255};
        case PeerCipher::SaferK:
        case PeerCipher::SaferSK:
          // RunCryptoPP does not consult this range, so an 8-byte key still reaches Crypto++,
          // which judges it itself.
          return {16, 16};  // and 8, the 64-bit forms
        case PeerCipher::Skipjack:
          return {10, 10};
        default:
          return {};
      }
    case PeerLibrary::Nettle:
      return cipher == PeerCipher::Blowfish ? PeerKeyRange{BLOWFISH_MIN_KEY_SIZE, BLOWFISH_MAX_KEY_SIZE}
                                            : PeerKeyRange{};
  }
  return {};
}

const char* PeerLibraryName(PeerLibrary library) {
  switch (library) {
    case PeerLibrary::OpenSSL:
      return "OpenSSL";
    case PeerLibrary::CryptoPP:
      return "CryptoPP";
    case PeerLibrary::Nettle:
      return "Nettle";
  }
  return "?";
}

// Labels for people to read. OpenSSL's names differ ("BF" for Blowfish, for instance) and come
// from EvpName.
const char* PeerCipherName(PeerCipher cipher) {
  switch (cipher) {
    case PeerCipher::DES:
      return "DES";
    case PeerCipher::TripleDES:
      return "TripleDES";
    case PeerCipher::Blowfish:
      return "Blowfish";
    case PeerCipher::CAST128:
      return "CAST128";
    case PeerCipher::IDEA:
      return "IDEA";
    case PeerCipher::RC2:
      return "RC2";
    case PeerCipher::RC4:
      return "RC4";
    case PeerCipher::RC5:
      return "RC5";
    case PeerCipher::SaferK:
      return "SaferK";
    case PeerCipher::SaferSK:
      return "SaferSK";
    case PeerCipher::Skipjack:
      return "Skipjack";
    case PeerCipher::AES:
      return "AES";
  }
  return "?";
}

// RC4 has no blocks and also gets 8, which RunOpenSSL uses merely as spare room in its output
// buffer.
size_t PeerBlockBytes(PeerCipher cipher) { return cipher == PeerCipher::AES ? 16 : 8; }

// EvpName appends these strings to form OpenSSL's cipher names, so changing one of the block
// cipher modes would make the fetch fail.
const char* PeerModeName(PeerMode mode) {
  switch (mode) {
    case PeerMode::ECB:
      return "ECB";
    case PeerMode::CBC:
      return "CBC";
    case PeerMode::CFB:
      return "CFB";
    case PeerMode::OFB:
      return "OFB";
    case PeerMode::CTR:
      return "CTR";
    case PeerMode::Stream:
      return "Stream";
  }
  return "?";
}

}  // namespace qz::test
