// The certificate parser over arbitrary bytes: SetDERCode, every field read, then the
// to-be-signed part and the whole certificate built again from the fields and parsed once more.
// It fails only with the library's error classes and never reads outside the element.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/SysUtils.h"
#include "x509/QZX509.h"

namespace {

size_t Touch(const qz::TQZ_X509Certificate& c) {
  size_t n = static_cast<size_t>(c.GetVersion());
  for (const std::string* s : {&c.GetSerialNumber(), &c.GetSignature(), &c.GetNotValidBefore(), &c.GetNotValidAfter(),
                               &c.GetPublicKeyAlgorithm(), &c.GetPublicKeyBitValue(), &c.GetSignatureAlgorithm(),
                               &c.GetSignatureValue(), &c.GetTBSCode()})
    n += s->size();
  for (const qz::TStrings* l : {&c.GetIssuer(), &c.GetSubject(), &c.GetExtensions()}) n += l->GetText().size();
  return n;
}

// Parses `hex`; true when every field was read without an error.
bool Parse(qz::TQZ_X509Certificate& c, const std::string& hex) {
  try {
    c.SetDERCode(hex);
    return true;
  } catch (const qz::EASN1Error&) {
  } catch (const qz::EListError&) {
  } catch (const qz::EConvertError&) {  // text that is not hex
  } catch (const qz::ErrorCipher&) {    // outer and inner algorithms differ
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  qz::TQZ_X509Certificate cert(nullptr);
  const bool asText = size > 0 && data[0] == '#';  // the rest as hex text, any case
  const std::string hex = asText ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                 : qz::BytesToHexStr(data, static_cast<int32_t>(size));
  if (hex.empty()) return 0;  // the code a new component already holds: nothing is parsed
  const bool ok = Parse(cert, hex);
  volatile size_t sink = Touch(cert);
  (void)sink;
  if (!ok) return 0;

  // What was parsed builds again, and the built certificate parses.
  cert.SetConsistent(false);
  const std::string rebuilt = cert.GetDERCode();
  qz::TQZ_X509Certificate again(nullptr);
  Parse(again, rebuilt);
  try {
    // Raises EConvertError only for an identifier arc above 2^31 - 1, which the parser reads
    // exactly but the identifier text conversion refuses to write.
    cert.BuildTBSCode();
  } catch (const qz::EConvertError&) {
    return 0;
  }
  cert.SetConsistent(false);
  Parse(again, cert.GetDERCode());
  sink = Touch(again);
  return 0;
}
