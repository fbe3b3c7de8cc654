/*
 * Wraps a PrivateKeyInfo into an EncryptedPrivateKeyInfo and back, and routes encrypted key text
 * to the decryptor that fits it. The structure checks parse DER into a TDERNode tree and compare
 * tags and child counts, while the ciphering is left to PBEEncrypt and PBEDecrypt. DecryptKeyBytes
 * asks EncryptedKeyForm first, then hands traditional PEM to DecryptPEM or reduces the other two
 * forms to DER for DecryptPrivateKeyInfo.
 */
#include "containers/QZPKCS8.h"

#include "coding/QZPEM.h"
#include "containers/QZEncryptedPEM.h"
#include "der/QZDER.h"
#include "framework/SecureMem.h"

namespace qz {
namespace {

bool IsUniversal(const TDERNode* n, int32_t tag) { return n && n->TagClass == 0 && n->TagNumber == tag; }

// LoadFromBuffer takes an int32_t length, so a larger size is refused before the cast could make
// it negative. A parse exception becomes false, which lets callers probe arbitrary bytes.
bool Parse(const std::string& der, TDERNode& root) {
  if (der.empty() || der.size() > 0x7FFFFFFF) return false;
  try {
    root.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Requires exactly two children: a SEQUENCE (16) opening with an OID (6), then a primitive OCTET
// STRING (4). PrivateKeyInfoAlgorithm wants at least three, so no DER passes both tests.
bool HasEncryptedShape(const TDERNode& root) {
  if (!IsUniversal(&root, 16) || root.GetChildCount() != 2) return false;
  const TDERNode* alg = root.GetChild(0);
  return IsUniversal(alg, 16) && alg->GetChildCount() >= 1 && IsUniversal(alg->GetChild(0), 6) &&
         IsUniversal(root.GetChild(1), 4) && !root.GetChild(1)->GetConstructed();
}

bool IsPrivateKeyInfo(const std::string& der) { return !PrivateKeyInfoAlgorithm(der).empty(); }

std::string Quoted(const std::string& source) { return "'" + source + "'"; }

}  // namespace

// PrivateKeyInfo / OneAsymmetricKey (RFC 5958, 2): version 0 or 1, the algorithm, the key.
std::string PrivateKeyInfoAlgorithm(const std::string& Der) {
  TDERNode root;
  if (!Parse(Der, root) || !IsUniversal(&root, 16) || root.GetChildCount() < 3) return "";
  const TDERNode* version = root.GetChild(0);
  const TDERNode* alg = root.GetChild(1);
  // The one-byte size test must precede the read of the version byte. Children after the third are
  // accepted unchecked, which leaves room for attributes.
  const bool ok = IsUniversal(version, 2) && version->GetDataSize() == 1 && version->GetData()[0] <= 1 &&
                  IsUniversal(alg, 16) && alg->GetChildCount() >= 1 && IsUniversal(alg->GetChild(0), 6) &&
                  IsUniversal(root.GetChild(2), 4);
  return ok ? alg->GetChild(0)->GetOIDVal() : "";
}

std::string EncryptPrivateKeyInfo(const std::string& PrivateKeyInfoDER, const TPBEScheme& Scheme,
                                  const std::string& Password, bool PasswordAbsent) {
  std::string alg;
  const std::string body = PBEEncrypt(Scheme, Password, PrivateKeyInfoDER, alg, PasswordAbsent);
  TDERNode root;
  root.TagNumber = 16;
  TDERNode* algNode = root.AddChild();
  // PBEEncrypt has filled alg with the scheme's AlgorithmIdentifier, so it must run before this
  // node is loaded.
  algNode->LoadFromBuffer(alg.data(), static_cast<int32_t>(alg.size()));
  TDERNode* data = root.AddChild();
  data->TagNumber = 4;
  data->SetData(body.data(), static_cast<int32_t>(body.size()));
  return root.GetDERBytes();
}

bool IsEncryptedPrivateKeyInfo(const std::string& Der) {
  TDERNode root;
  return Parse(Der, root) && HasEncryptedShape(root);
}

std::string DecryptPrivateKeyInfo(const std::string& EncryptedDER, const std::string& Password, bool PasswordAbsent,
                                  const TPBELimits& Limits) {
  TDERNode root;
  if (!Parse(EncryptedDER, root) || !HasEncryptedShape(root)) throw ErrorCipher("not a PKCS#8 EncryptedPrivateKeyInfo");
  const std::string alg = root.GetChild(0)->GetDERBytes();
  const TDERNode* data = root.GetChild(1);
  const std::string body(reinterpret_cast<const char*>(data->GetData()), static_cast<size_t>(data->GetDataSize()));
  std::string plain = PBEDecrypt(alg, Password, PasswordAbsent, body, Limits);
  // A wrong key can leave plausible padding by chance, so the plaintext's structure is a second
  // test of the password. The rejected plaintext is wiped before the throw.
  if (!IsPrivateKeyInfo(plain)) {
    SecureWipe(plain);
    throw EBadPassword("bad password or damaged file");
  }
  return plain;
}

TEncryptedKeyForm EncryptedKeyForm(const std::string& Bytes) {
  if (IsEncryptedPEM(Bytes)) return TEncryptedKeyForm::TraditionalPEM;
  TPEMBlock block;
  try {
    // Only the block's presence matters here; DecryptKeyBytes looks it up again under the real
    // source name.
    if (FindPEMBlock(Bytes, "", {kPEMEncryptedPrivateKey}, block)) {
      SecureWipe(block.bytes);
      return TEncryptedKeyForm::PKCS8PEM;
    }
  } catch (const Exception&) {
    // A damaged block is no encrypted key here; the key reader words its fault.
  }
  return IsEncryptedPrivateKeyInfo(Bytes) ? TEncryptedKeyForm::PKCS8DER : TEncryptedKeyForm::None;
}

std::string DecryptKeyBytes(const std::string& Bytes, const std::string& Source, const std::string& Password,
                            const TPBELimits& Limits) {
  std::string der;
  switch (EncryptedKeyForm(Bytes)) {
    case TEncryptedKeyForm::None:
      throw ErrorCipher(Quoted(Source) + ": not an encrypted key");
    case TEncryptedKeyForm::TraditionalPEM: {
      std::string label;
      return DecryptPEM(Bytes, Source, Password, label);
    }
    case TEncryptedKeyForm::PKCS8PEM: {
      TPEMBlock block;
      FindPEMBlock(Bytes, Source, {kPEMEncryptedPrivateKey}, block);
      der = std::move(block.bytes);
      break;
    }
    case TEncryptedKeyForm::PKCS8DER:
      der = Bytes;
      break;
  }
  // Clears der on return and on throw alike.
  TWipeOnExit wipe(der);
  try {
    // An empty password counts as present here, not absent.
    return DecryptPrivateKeyInfo(der, Password, false, Limits);
  } catch (const EBadPassword& e) {
    // Rethrown as its own type, so callers can still tell a bad password from a malformed file.
    throw EBadPassword(Quoted(Source) + ": " + e.what());
  } catch (const ErrorCipher& e) {
    throw ErrorCipher(Quoted(Source) + ": " + e.what());
  }
}

}  // namespace qz
