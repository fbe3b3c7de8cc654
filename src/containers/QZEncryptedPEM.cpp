/*
 * Encrypts and decrypts PEM keys whose Proc-Type and DEK-Info header lines mark the encryption and
 * name the cipher and IV. Decryption splits the headers from the first block, looks up the cipher,
 * derives the key from password and IV, decrypts, and accepts the result only when it is one DER
 * SEQUENCE. Encryption shares the lookup and key derivation, then inserts the header lines into
 * the finished PEM text. Unusable headers or ciphers raise ErrorCipher, while a failed decryption
 * raises EBadPassword.
 */
#include "containers/QZEncryptedPEM.h"

#include <cctype>
#include <cstdint>
#include <memory>

#include "coding/QZPEM.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZHMAC.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
#include "symmetric/QZSymmCrypto.h"

namespace qz {
namespace {

using TPEMCipher = TPBECipher;

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

// Reading and writing have separate flags, so a cipher can be accepted in existing files yet
// refused for new ones.
const TPEMCipher* FindCipher(const std::string& name, bool writing) {
  for (const TPEMCipher& c : PBECiphers())
    if (SameName(name, c.Name) && (c.PEM & (writing ? TPBECipher::kPEMWrite : TPBECipher::kPEMRead))) return &c;
  return nullptr;
}

std::string CipherList(bool writing) {
  std::string s;
  for (const std::string& n : EncryptedPEMCiphers(writing)) s += (s.empty() ? "" : ", ") + n;
  return s;
}

std::string TrimField(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// On false, out may be unchanged (odd length) or hold the bytes before the bad digit, so callers
// must not use it.
bool HexToBytes(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char ch = hex[j];
      const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<char>(v));
  }
  return true;
}

// The first block's header fields and the block without them, for the library's PEM reader,
// which refuses headers.
struct THeaders {
  bool found = false;  // a BEGIN line
  std::vector<std::pair<std::string, std::string>> fields;
  std::string stripped;  // the BEGIN line and what follows the headers
};

// Text before the BEGIN line is dropped. Header lines go to fields until a blank line or a line
// without a colon; from there on everything is copied unchanged, later blocks included.
THeaders SplitHeaders(const std::string& text) {
  THeaders h;
  size_t at = 0;
  bool inHeaders = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    std::string label;
    if (!h.found) {
      if (PEMDelimiterLabel(TrimField(line), "BEGIN", label)) {
        h.found = inHeaders = true;
        h.stripped = line + "\n";
      }
    } else if (inHeaders) {
      const std::string t = TrimField(line);
      const size_t colon = t.find(':');
      if (t.empty()) {
        inHeaders = false;
      } else if ((line[0] == ' ' || line[0] == '\t') && !h.fields.empty()) {
        h.fields.back().second += t;  // a continued field (RFC 1421 4.6)
      } else if (colon != std::string::npos) {
        h.fields.emplace_back(TrimField(t.substr(0, colon)), TrimField(t.substr(colon + 1)));
      } else {
        // Base64 has no colon, so such a line is already body. It is copied from its own start, or
        // its data would be lost.
        inHeaders = false;  // no blank line: the body starts here
        h.stripped += text.substr(at);
        break;
      }
    } else {
      h.stripped += text.substr(at);
      break;
    }
    at = next;
  }
  return h;
}

// The first field of that name wins. The pointer refers into h and is valid only while h lives.
const std::string* Field(const THeaders& h, const char* name) {
  for (const auto& f : h.fields)
    if (SameName(f.first, name)) return &f.second;
  return nullptr;
}

// The decrypted bytes are one DER element filling them exactly: with a wrong key that holds
// by chance once in many millions, where the padding alone holds once in 256.
bool IsOneDERElement(const std::string& d) {
  if (d.size() < 2 || static_cast<uint8_t>(d[0]) != 0x30) return false;
  const uint8_t first = static_cast<uint8_t>(d[1]);
  size_t len = 0, head = 2;
  if (first < 0x80) {
    len = first;
  } else {
    // In the long form the low seven bits count the length octets: 30 82 04 A4 has n = 2, len =
    // 1188 and head = 4, so d must be 1192 bytes. Zero (indefinite length) and more than four are
    // refused, and the size is tested before the octets are read.
    const size_t n = first & 0x7F;
    if (n == 0 || n > 4 || d.size() < 2 + n) return false;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | static_cast<uint8_t>(d[2 + i]);
    head += n;
  }
  return head + len == d.size();
}

// The IV serves twice: its first 8 bytes salt the MD5 key derivation, and the whole of it goes to
// the cipher. Encryption and decryption both come through here because a different salt, digest or
// count would give another key.
std::unique_ptr<TQZ_SymmCryptography> Keyed(const TPEMCipher& c, const std::string& password, const std::string& iv) {
  TQZ_DigestMDX md5(nullptr);
  TDerivedKey k = BytesToKey(md5, password, iv.substr(0, 8), 1, c.KeyBytes, 0);
  TWipeOnExit wipe(k.Key);
  return NewPBECipher(c, k.Key, iv);
}

}  // namespace

std::vector<std::string> EncryptedPEMCiphers(bool Writing) {
  std::vector<std::string> names;
  for (const TPEMCipher& c : PBECiphers())
    if (c.PEM & (Writing ? TPBECipher::kPEMWrite : TPBECipher::kPEMRead)) names.emplace_back(c.Name);
  return names;
}

bool IsEncryptedPEM(const std::string& Text) {
  const THeaders h = SplitHeaders(Text);
  const std::string* proc = Field(h, "Proc-Type");
  return proc && SameName(TrimField(*proc), "4,ENCRYPTED");
}

std::string DecryptPEM(const std::string& Text, const std::string& Source, const std::string& Password,
                       std::string& Label) {
  const std::string where = "'" + Source + "'";
  const THeaders h = SplitHeaders(Text);
  if (!h.found) throw ErrorCipher(where + ": no PEM block");
  const std::string* proc = Field(h, "Proc-Type");
  if (!proc || !SameName(*proc, "4,ENCRYPTED"))
    throw ErrorCipher(where + ": the PEM block has no \"Proc-Type: 4,ENCRYPTED\" header");
  const std::string* dek = Field(h, "DEK-Info");
  if (!dek) throw ErrorCipher(where + ": the encrypted PEM block has no DEK-Info header");
  const size_t comma = dek->find(',');
  const std::string name = TrimField(dek->substr(0, comma));
  const TPEMCipher* c = FindCipher(name, false);
  if (!c) throw ErrorCipher(where + ": unsupported DEK-Info cipher '" + name + "'; supported: " + CipherList(false));
  std::string iv;
  // An IV of 16 bytes needs 32 hex digits. A missing comma after a known cipher name also ends
  // here, since the whole field was then taken as the name.
  if (comma == std::string::npos || !HexToBytes(TrimField(dek->substr(comma + 1)), iv) || iv.size() != c->IVBytes)
    throw ErrorCipher(where + ": the DEK-Info IV of " + c->Name + " must be " + std::to_string(c->IVBytes * 2) +
                      " hex digits");
  std::vector<TPEMBlock> blocks = ReadPEMBlocks(h.stripped, Source, false);
  if (blocks.empty()) throw ErrorCipher(where + ": no PEM block");
  TWipeOnExit wipeBody(blocks[0].bytes);
  // Set before decryption, so the caller has the label even when EBadPassword follows.
  Label = blocks[0].label;
  auto cipher = Keyed(*c, Password, iv);
  std::string plain;
  // A wrong key usually shows as a padding error in Finish. What was already appended to plain is
  // wiped, and the error has the same words as the one for the DER check below.
  try {
    TSymmCipherStream s = cipher->StartDecrypt();
    s.Update(blocks[0].bytes.data(), blocks[0].bytes.size(), plain);
    s.Finish(plain);
  } catch (const Exception&) {
    SecureWipe(plain);
    throw EBadPassword(where + ": bad password or damaged file");
  }
  if (!IsOneDERElement(plain)) {
    SecureWipe(plain);
    throw EBadPassword(where + ": bad password or damaged file");
  }
  return plain;
}

// Der is encrypted as it stands, but DecryptPEM gives back only a single DER SEQUENCE.
std::string EncryptPEMWithIV(const std::string& Label, const std::string& Der, const std::string& Cipher,
                             const std::string& Password, const std::string& IV) {
  const TPEMCipher* c = FindCipher(Cipher, true);
  if (!c)
    throw ErrorCipher("unsupported cipher '" + Cipher + "' for an encrypted PEM key; supported: " + CipherList(true));
  if (IV.size() != c->IVBytes)
    throw ErrorCipher(std::string("the IV of ") + c->Name + " is " + std::to_string(c->IVBytes) + " bytes");
  auto cipher = Keyed(*c, Password, IV);
  std::string body;
  TSymmCipherStream s = cipher->StartEncrypt();
  s.Update(Der.data(), Der.size(), body);
  s.Finish(body);
  std::string ivHex;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : IV) {
    ivHex += kHex[b >> 4];
    ivHex += kHex[b & 15];
  }
  std::string pem = PEMEncode(Label, body);
  // The headers belong directly after the BEGIN line, and the blank line behind them tells
  // SplitHeaders that the body follows.
  const size_t firstEnd = pem.find('\n') + 1;
  pem.insert(firstEnd, "Proc-Type: 4,ENCRYPTED\nDEK-Info: " + std::string(c->Name) + "," + ivHex + "\n\n");
  return pem;
}

std::string EncryptPEM(const std::string& Label, const std::string& Der, const std::string& Cipher,
                       const std::string& Password) {
  const TPEMCipher* c = FindCipher(Cipher, true);
  // An unknown cipher leaves the IV empty and draws no random bytes; EncryptPEMWithIV then raises
  // the error. As the IV also salts the key, a fresh one changes the key even under the same
  // password.
  std::string iv(c ? c->IVBytes : 0, '\0');
  if (!iv.empty()) RandomBytes(iv.data(), iv.size());
  return EncryptPEMWithIV(Label, Der, Cipher, Password, iv);
}

}  // namespace qz
