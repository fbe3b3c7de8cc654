// Independent implementations of the library's ciphers for the tests to compare against:
// OpenSSL's EVP interface (with the legacy provider), Crypto++ and Nettle behind one call,
// "encrypt or decrypt with cipher X in mode M, key, vector, data".
//
// Every peer speaks the modes as the block-cipher frame does without padding: 64-bit blocks
// (AES: 128-bit), CFB and OFB with full-block feedback and a final partial block, CTR with the
// whole block a big-endian counter, ECB and CBC over the whole blocks with a final partial
// block left as it is. A peer that lacks the cipher, the mode, the
// key length, the round count or the padding answers "not available" (std::nullopt), so that
// the caller can skip by name instead of passing silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

enum class PeerCipher { DES, TripleDES, Blowfish, CAST128, IDEA, RC2, RC4, RC5, SaferK, SaferSK, Skipjack, AES };
enum class PeerMode { ECB, CBC, CFB, OFB, CTR, Stream };  // Stream: RC4
enum class PeerLibrary { OpenSSL, CryptoPP, Nettle };

inline constexpr PeerLibrary kPeerLibraries[] = {PeerLibrary::OpenSSL, PeerLibrary::CryptoPP, PeerLibrary::Nettle};

struct PeerCall {
  PeerCipher cipher = PeerCipher::DES;
  PeerMode mode = PeerMode::ECB;
  bool encrypt = true;
  std::string key;
  std::string iv;  // a block for CBC, CFB, OFB and CTR
  std::string data;
  int rounds = 0;                // RC5 and SAFER; 0 keeps the peer's default
  uint32_t effectiveBits = 128;  // RC2's effective key bits (RFC 2268)
  bool pkcs7 = false;            // PKCS #7 padding in ECB and CBC (the whole data, padded)
};

// The peer's result, or std::nullopt when it cannot do what was asked.
std::optional<std::string> PeerRun(PeerLibrary library, const PeerCall& call);

// The first of OpenSSL, Crypto++ and Nettle that answers, naming it in `used`; std::nullopt when
// none can. For tests that need a peer, not a particular one.
std::optional<std::string> PeerRunAny(const PeerCall& call, PeerLibrary* used = nullptr);

// Whether the library has the cipher in the mode at all (key lengths and rounds aside).
bool PeerHas(PeerLibrary library, PeerCipher cipher, PeerMode mode);

// The key lengths in bytes the library accepts for the cipher, {0, 0} when it lacks it.
struct PeerKeyRange {
  uint32_t min = 0, max = 0;
};
PeerKeyRange PeerKeyLengths(PeerLibrary library, PeerCipher cipher);

const char* PeerLibraryName(PeerLibrary library);  // "OpenSSL", "CryptoPP", "Nettle"
const char* PeerCipherName(PeerCipher cipher);
const char* PeerModeName(PeerMode mode);   // "ECB" ... "Stream"
size_t PeerBlockBytes(PeerCipher cipher);  // 8, or 16 for AES

}  // namespace qz::test
