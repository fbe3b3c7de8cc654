// The API forms no other test reaches, each through a round trip against a form that is tested
// and through its errors: a stream decryption, signatures over lists and from signature files,
// the raw private key file, forms written to and read from streams, and the key-file reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "framework/Persistence.h"
#include "framework/Streams.h"
#include "random/QZPrimes.h"
#include "symmetric/QZCryptoBF.h"

namespace qz {
namespace {

const TRSAKeyParts& Key() {
  static const TRSAKeyParts k = [] {
    TQZ_PrimeGenerator gen(nullptr);
    return RSAGenerateKeyParts(768, 65537, gen);
  }();
  return k;
}

std::unique_ptr<TQZ_RSACryptography> Rsa() {
  auto r = std::make_unique<TQZ_RSACryptography>(nullptr);
  AssignRSAKeyParts(*r, Key());
  return r;
}

class ApiPaths : public ::testing::Test {
 protected:
  // Each test its own names: the tests run side by side in separate processes.
  std::string Path(const std::string& name) {
    return ::testing::TempDir() + "qz_api_paths_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + std::to_string(getpid()) + "_" + name;
  }
  void TearDown() override {
    for (const char* n : {"sig", "priv", "pub", "form", "key.pem"}) std::remove(Path(n).c_str());
  }
};

TEST_F(ApiPaths, DecryptStreamUndoesEncryptStreamInPlaceAndAside) {
  TQZ_BFCryptography bf(nullptr);
  bf.SetKeyHexStr("00112233445566778899AABBCCDDEEFF");
  bf.SetCipherMode(cmCBC);
  bf.SetPadding(padPKCS7);
  const std::string plain = "a stream of twenty-nine bytes";
  TMemoryStream s;
  s.WriteString(plain);
  s.SetPosition(7);  // the whole stream counts, whatever its position
  bf.EncryptStream(s);
  EXPECT_EQ(s.ToString(), plain) << "aside, the stream is unchanged";
  const std::string ct = bf.GetEncryptedData().ToString();
  EXPECT_EQ(ct.size(), 32u);
  EXPECT_EQ(StrToHexStr(ct), bf.EncryptString(plain));

  TMemoryStream c;
  c.WriteString(ct);
  bf.DecryptStream(c);
  EXPECT_EQ(bf.GetDecryptedData().ToString(), plain);
  EXPECT_EQ(c.ToString(), ct);

  // Padding is refused in place; without it, the stream holds exactly the result.
  bf.SetPadding(padNone);
  bf.SetCipherInPlace(true);
  TMemoryStream in;
  in.WriteString(ct);
  bf.DecryptStream(in);
  EXPECT_EQ(in.ToString().substr(0, plain.size()), plain);
  EXPECT_EQ(in.GetSize(), 32);

  // A padding that does not check raises, the stream's content stays.
  bf.SetCipherInPlace(false);
  bf.SetPadding(padPKCS7);
  TMemoryStream bad;
  bad.WriteString(std::string(16, 'x'));
  EXPECT_THROW(bf.DecryptStream(bad), ErrorCipher);
  EXPECT_EQ(bad.ToString(), std::string(16, 'x'));
  TQZ_BFCryptography keyless(nullptr);
  EXPECT_THROW(keyless.DecryptStream(c), ErrorCipher);
}

TEST_F(ApiPaths, LinesAreSignedAsTheirTextAndVerifiedFromASignatureFile) {
  auto rsa = Rsa();
  TStringList lines;
  lines.Add("first line");
  lines.Add("second");
  rsa->SignLines(lines);
  const std::string sig = rsa->GetSignatureValueHexStr();
  rsa->SignString("first line\r\nsecond\r\n");
  EXPECT_EQ(rsa->GetSignatureValueHexStr(), sig) << "the list's text, every line with CR LF";

  SaveHexStrToFile(Path("sig"), sig);
  auto verifier = std::make_unique<TQZ_RSACryptography>(nullptr);
  verifier->AssignPublicKey(Key().N, Key().E);
  verifier->SetSignatureToVerifyFileName(Path("sig"));
  EXPECT_EQ(verifier->GetSignatureToVerifyHexStr(), sig);
  EXPECT_NO_THROW(verifier->VerifyLinesSignature(lines));
  lines.Add("");  // one more CR LF is another text
  EXPECT_THROW(verifier->VerifyLinesSignature(lines), ErrorCipher);

  // A file that does not open raises and leaves the signature to verify empty.
  EXPECT_THROW(verifier->SetSignatureToVerifyFileName(Path("missing")), EFOpenError);
  EXPECT_EQ(verifier->GetSignatureToVerifyHexStr(), "");
  EXPECT_THROW(verifier->VerifyLinesSignature(lines), ErrorCipher);  // nothing to verify
  TQZ_RSACryptography keyless(nullptr);
  EXPECT_THROW(keyless.SignLines(lines), ErrorCipher);
}

TEST_F(ApiPaths, PrivateKeyFileRoundTripsPrivatelyAndRefusesWhatIsNoKey) {
  auto rsa = Rsa();
  rsa->ExportPrivateKey(Path("priv"));
  struct stat st {};
  ASSERT_EQ(stat(Path("priv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file holds the bit value's bytes (its integers as other tools read them).
  const std::string file = StrToHexStr(LoadFileToString(Path("priv")));
  auto strip = [](std::string h) {
    while (h.size() >= 2 && h.compare(0, 2, "00") == 0) h.erase(0, 2);
    return h;
  };
  std::string n, d, n2, d2;
  BitStrToRSAKey(file, n, d);
  BitStrToRSAKey(rsa->GetPrivateKeyBitValue(), n2, d2);
  EXPECT_EQ(strip(n), strip(n2));
  EXPECT_EQ(strip(d), strip(d2));

  TQZ_RSACryptography back(nullptr);
  back.ImportPrivateKey(Path("priv"));
  EXPECT_EQ(back.GetPrivateKeyBitValue(), file);
  const std::string ct = rsa->EncryptString("through the file");
  EXPECT_EQ(back.DecryptHexString(ct), StrToHexStr("through the file"));

  // Not a key: the file's bytes make no two integers, or a private exponent not below n.
  SaveStringToFile(Path("priv"), "not a key");
  TQZ_RSACryptography refused(nullptr);
  EXPECT_THROW(refused.ImportPrivateKey(Path("priv")), Exception);
  EXPECT_EQ(refused.GetPrivateKeyBitValue(), "");
  EXPECT_THROW(refused.ImportPrivateKey(Path("missing")), EFOpenError);
  // An empty key gives an empty file.
  TQZ_RSACryptography empty(nullptr);
  empty.ExportPrivateKey(Path("priv"));
  EXPECT_EQ(LoadFileToString(Path("priv")), "");
}

TEST_F(ApiPaths, FormsGoThroughStreams) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* bf = new TQZ_BFCryptography(&form);
  bf->SetName("Bf");
  bf->SetCipherMode(cmOFB);
  bf->SetKeyHexStr("0011223344556677");
  TMemoryStream s;
  s.WriteString("prefix:");
  WriteComponent(s, form);
  EXPECT_EQ(s.ToString(), "prefix:" + ComponentToText(form));

  s.SetPosition(7);  // read from the current position
  std::unique_ptr<TComponent> back(ReadComponent(s, nullptr));
  auto* b = dynamic_cast<TQZ_BFCryptography*>(back->FindComponent("Bf"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetCipherMode(), cmOFB);
  EXPECT_EQ(b->EncryptString("same"), bf->EncryptString("same"));

  // Into an owner: a stream that fails to read leaves it as it was.
  TComponent owner(nullptr);
  TMemoryStream bad;
  bad.WriteString("object X: TQZ_BFCryptography\n  CipherMode = cmNone\nend\n");
  bad.SetPosition(0);
  EXPECT_THROW(ReadComponent(bad, &owner), EReadError);
  EXPECT_EQ(owner.ComponentCount(), 0);
  TMemoryStream good;
  WriteComponent(good, *bf);
  good.SetPosition(0);
  TComponent* added = ReadComponent(good, &owner);
  EXPECT_EQ(added->GetOwner(), &owner);
  EXPECT_EQ(owner.FindComponent("Bf"), added);
}

TEST_F(ApiPaths, LoadRSAKeyReadsEveryFormatFromAFile) {
  const TRSAKeyParts& k = Key();
  const struct {
    std::string bytes;
    TRSAKeyFormat format;
  } files[] = {
      {RSAPrivateKeyToDER(k), TRSAKeyFormat::Pkcs1Private},
      {RSAPrivateKeyToPKCS8DER(k), TRSAKeyFormat::Pkcs8Private},
      {RSAPublicKeyToDER(k), TRSAKeyFormat::Pkcs1Public},
      {RSAPublicKeyToSPKIDER(k), TRSAKeyFormat::SubjectPublicKeyInfo},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(static_cast<int>(f.format));
    SaveStringToFile(Path("key.pem"), f.bytes);
    TRSAKeyFormat format{};
    const TRSAKeyParts back = LoadRSAKey(Path("key.pem"), &format);
    EXPECT_EQ(format, f.format);
    EXPECT_EQ(back.N, k.N);
    EXPECT_EQ(back.E, k.E);
  }
  SaveStringToFile(Path("key.pem"), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
  EXPECT_THROW(LoadRSAKey(Path("key.pem")), ErrorCipher);
  try {
    LoadRSAKey(Path("missing"));
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(Path("missing")), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qz
