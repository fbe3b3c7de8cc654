// The cryptography and symmetric frames over a toy block cipher: modes, block events, keys,
// vectors, result streams and the key file. Each real cipher's own tests cover its vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <tuple>
#include <vector>

#include "coding/QZUtils.h"
#include "framework/Persistence.h"
#include "symmetric/QZSymmCrypto.h"
#include "symmetric/internal/CopyBytes.h"

namespace qz {
namespace {

// An invertible 8-byte toy: byte i becomes rotl3(b ^ k[i]) + i, with k the key repeated.
class TToyCipher final : public TQZ_SymmCryptography {
  QZ_DECLARE_CLASS(TToyCipher)
 public:
  explicit TToyCipher(TComponent* owner) : TQZ_SymmCryptography(owner) {}
  // This lower bound of 1 is what turns an empty key away, and it keeps the modulo in DoExpandKey
  // from dividing by zero.
  uint32_t GetKeyMinByteLen() const override { return 1; }
  uint32_t GetKeyMaxByteLen() const override { return 16; }
  // Counts the calls of DoExpandKey, so a test can tell how often the frame expands the key.
  int expansions = 0;

 protected:
  uint32_t CalcExtKeyByteLen() const override { return 8; }
  void DoExpandKey() override {
    ++expansions;
    // The user key is repeated to fill 8 bytes: "abc" expands to 61 62 63 61 62 63 61 62. Of a key
    // longer than 8 bytes only the first 8 have any effect.
    for (uint32_t i = 0; i < 8; ++i) MutableExtKey()[i] = UserKey()[i % UserKeyByteLen()];
  }
  void BlockEncrypt(void* block) override {
    auto* b = static_cast<uint8_t*>(block);
    for (int i = 0; i < 8; ++i) {
      const uint8_t x = b[i] ^ ExtKey()[i];
      // The shift is done in int and can pass 8 bits; the cast drops the excess. With b = 0x0B,
      // key byte 0x42 and i = 0, x is 0x49, the rotation gives 0x24A and the stored byte is 0x4A.
      b[i] = static_cast<uint8_t>(((x << 3) | (x >> 5)) + i);
    }
  }
  void BlockDecrypt(void* block) override {
    auto* b = static_cast<uint8_t*>(block);
    for (int i = 0; i < 8; ++i) {
      // The steps of BlockEncrypt are undone in reverse order: take off i, rotate right by 3, then
      // xor the key byte. 0x4A at i = 0 with key byte 0x42 comes back as 0x0B.
      const uint8_t x = static_cast<uint8_t>(b[i] - i);
      b[i] = static_cast<uint8_t>(((x >> 3) | (x << 5)) ^ ExtKey()[i]);
    }
  }
};
QZ_IMPLEMENT_COMPONENT(TToyCipher, TQZ_SymmCryptography) {}

// Fixed test data starting 11, 48, 85. Since 37 is odd, no value repeats within 256 bytes, so
// blocks that are swapped or copied twice show up in a comparison.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + 11);
  return s;
}

struct Recorded {
  std::vector<std::tuple<char, uint32_t, uint32_t>> blocks;  // ('b'|'a', offset, size)
};

// The handlers keep a reference to r, so r must still exist at any later cipher call on c.
// Encryption and decryption share the same two handlers, so the recorded list does not tell the
// directions apart.
void Record(TToyCipher& c, Recorded& r) {
  auto rec = [&r](char tag) {
    // The tag is captured by value because rec has returned by the time the handler runs.
    return [&r, tag](TObject*, void*, uint32_t off, uint32_t size) { r.blocks.emplace_back(tag, off, size); };
  };
  c.OnBeforeEncryptBlock = c.OnBeforeDecryptBlock = rec('b');
  c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = rec('a');
}

TEST(SymmFrame, BlockEventsAndPartialFinalBlockPerMode) {
  // 20 bytes make two whole blocks and a tail of 4. ECB and CBC raise no event for the tail and
  // pass it through unchanged; CFB and OFB process it as a block of size 4 at offset 16.
  const std::string plain = Bytes(20);
  struct Case {
    TCipherMode mode;
    std::vector<std::tuple<char, uint32_t, uint32_t>> events;
    bool tailUnchanged;
  } cases[] = {
      {cmECB, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}}, true},
      {cmCBC, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}}, true},
      {cmCFB, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}, {'b', 16, 4}, {'a', 16, 4}}, false},
      {cmOFB, {{'b', 0, 8}, {'a', 0, 8}, {'b', 8, 8}, {'a', 8, 8}, {'b', 16, 4}, {'a', 16, 4}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    TToyCipher c(nullptr);
    c.SetKeyHexStr("0123456789");
    c.SetInitVectorHexStr("A1B2C3D4E5F60718");
    c.SetCipherMode(k.mode);
    Recorded r;
    Record(c, r);
    const std::string ct = HexStrToStr(c.EncryptString(plain));
    EXPECT_EQ(r.blocks, k.events);
    ASSERT_EQ(ct.size(), 20u);
    EXPECT_EQ(ct.substr(16) == plain.substr(16), k.tailUnchanged);
    EXPECT_NE(ct.substr(0, 16), plain.substr(0, 16));
    // The vector restarts: the same data gives the same result again, and decrypts back.
    EXPECT_EQ(HexStrToStr(c.EncryptString(plain)), ct);
    // The second encryption above was recorded too; clearing leaves only the events of the
    // decryption.
    r.blocks.clear();
    EXPECT_EQ(HexStrToStr(c.DecryptHexString(StrToHexStr(ct))), plain);
    EXPECT_EQ(r.blocks, k.events);
  }
}

TEST(SymmFrame, ModesMatchTheirDefinitionsOverTheBlockFunction) {
  // A reference built from single ECB blocks of the same component.
  TToyCipher c(nullptr);
  c.SetKeyHexStr("55AA");
  const std::string iv = HexStrToStr("0001020304050607");
  // One 8-byte block in ECB mode is exactly one use of the block function. The helper leaves the
  // component in ECB, so the mode has to be set again before the comparisons below.
  auto ecb = [&](const std::string& block) {
    c.SetCipherMode(cmECB);
    return HexStrToStr(c.EncryptString(block));
  };
  const std::string p = Bytes(24);
  // r carries the chain for CBC and then CFB, ro the separate one for OFB; both start from the
  // vector.
  std::string cbc, cfb, ofb, r = iv, ro = iv;
  for (int o = 0; o < 24; o += 8) {
    std::string x = p.substr(o, 8);
    // CBC mixes the previous ciphertext block, or the vector at first, into the plaintext before
    // encrypting.
    for (int i = 0; i < 8; ++i) x[i] ^= r[i];
    r = ecb(x);
    cbc += r;
  }
  // CBC left its last ciphertext block in r, so the chain must start again from the vector.
  r = iv;
  for (int o = 0; o < 24; o += 8) {
    r = ecb(r);
    // In CFB the encrypted chain value is xored with the plaintext, and the resulting ciphertext
    // is the next chain value.
    for (int i = 0; i < 8; ++i) r[i] ^= p[o + i];
    cfb += r;
    // OFB feeds back the encrypted value itself, before any plaintext touches it, so ro must not
    // be overwritten with the xor result.
    ro = ecb(ro);
    for (int i = 0; i < 8; ++i) ofb += static_cast<char>(ro[i] ^ p[o + i]);
  }
  c.SetInitVector(iv.data(), 8);
  for (auto [mode, want] : {std::pair{cmCBC, cbc}, std::pair{cmCFB, cfb}, std::pair{cmOFB, ofb}}) {
    c.SetCipherMode(mode);
    EXPECT_EQ(HexStrToStr(c.EncryptString(p)), want) << mode;
  }
}

TEST(SymmFrame, VectorIsZeroPaddedOrCutToTheBlock) {
  TToyCipher c(nullptr);
  c.SetKeyHexStr("0F");
  c.SetCipherMode(cmCBC);
  const std::string p = Bytes(16);
  // No vector has been set yet; the next comparison shows that this counts as a vector of eight
  // zero bytes.
  const std::string none = c.EncryptString(p);
  c.SetInitVectorHexStr("0000000000000000");
  EXPECT_EQ(c.EncryptString(p), none);
  c.SetInitVectorHexStr("11223344");
  // Four bytes are filled up with zeros on the right, so this must equal the full vector
  // 1122334400000000.
  const std::string shortIV = c.EncryptString(p);
  c.SetInitVectorHexStr("1122334400000000");
  EXPECT_EQ(c.EncryptString(p), shortIV);
  // Sixteen bytes for an 8-byte block: the first eight are used and the FF bytes must have no
  // effect.
  c.SetInitVectorHexStr("1122334455667788FFFFFFFFFFFFFFFF");
  const std::string longIV = c.EncryptString(p);
  c.SetInitVectorHexStr("1122334455667788");
  EXPECT_EQ(c.EncryptString(p), longIV);
}

TEST(SymmFrame, KeyRulesAndEvents) {
  TToyCipher c(nullptr);
  c.SetName("Cipher1");
  int changes = 0;
  c.OnChangeKey = [&](TObject*) { ++changes; };
  try {
    // The key check comes even when there is nothing to encrypt.
    c.EncryptString("");
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Cipher1 is not ready to encrypt, must have valid key");
  }
  EXPECT_THROW(c.DecryptHexString(""), ErrorCipher);

  c.SetKeyText("abc");
  EXPECT_EQ(c.GetKeyHexStr(), "616263");
  EXPECT_EQ(c.UserKeyByteLen(), 3u);
  EXPECT_EQ(changes, 1);
  c.SetKeyText("abc");  // the same key again fires again
  EXPECT_EQ(changes, 2);

  struct {
    std::string hex;
    const char* message;
  } bad[] = {{std::string(34, 'A'), "Key too long: 17 bytes, must not exceed 16 bytes"}};
  for (auto& b : bad) {
    try {
      c.SetKeyHexStr(b.hex);
      FAIL();
    } catch (const ErrorCipher& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  // Text that is not hex fails in the conversion, with another exception type than a key of the
  // wrong length.
  EXPECT_THROW(c.SetKeyHexStr("0G"), EConvertError);
  try {
    // The zero length goes in through SetUserKey because an empty string given to SetKeyHexStr
    // clears the key instead of failing.
    c.SetUserKey("", 0);
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Key too short: 0 bytes, must be at least 1 bytes");
  }
  EXPECT_EQ(c.GetKeyHexStr(), "616263");  // failed checks keep the old key

  // The handler stays installed and refuses only keys of 2 bytes. "0102" is within the allowed 1
  // to 16 bytes, so the refusal can come only from here.
  c.OnPostValidateKey = [](TObject*, const void*, int32_t len, bool& valid) { valid = len != 2; };
  try {
    c.SetKeyHexStr("0102");
    FAIL();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Key considered invalid by application");
  }
  EXPECT_EQ(c.GetKeyHexStr(), "616263");
  EXPECT_EQ(changes, 2);

  c.SetKeyHexStr("");  // clears without an event
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(c.IsReadyToEncrypt());
  // Clearing the user key also drops the expanded key.
  EXPECT_EQ(c.ExtKeyByteLen(), 0u);
  EXPECT_THROW(c.EncryptString("x"), ErrorCipher);
}

TEST(SymmFrame, ResultStreamsAndInPlace) {
  TToyCipher c(nullptr);
  c.SetKeyHexStr("42");
  const std::string p = Bytes(16);
  const std::string first = c.EncryptString(p);
  EXPECT_EQ(c.GetEncryptedDataHex(), first);

  int before = 0, after = 0;
  c.OnBeforeEncrypt = [&](TObject*) { ++before; };
  c.OnAfterEncrypt = [&](TObject*) { ++after; };
  // Empty input still raises both operation events, once each, and gives an empty result.
  EXPECT_EQ(c.EncryptString(""), "");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  // Puts the ciphertext of p back into the result stream after the empty run, so the check below
  // has a known value to find unchanged.
  c.EncryptString(p);
  c.SetCipherInPlace(true);
  const std::string other = Bytes(24);
  const std::string inPlace = c.EncryptString(other);
  EXPECT_EQ(inPlace.size(), 48u);
  EXPECT_EQ(c.GetEncryptedDataHex(), first);  // in place leaves the stream alone

  std::string buf = other;
  // With in-place on, the raw buffer is overwritten with its own ciphertext.
  c.Encrypt(buf.data(), static_cast<uint32_t>(buf.size()));
  EXPECT_EQ(StrToHexStr(buf), inPlace);

  // A stream positioned at its end is encrypted whole and then holds only the ciphertext.
  TMemoryStream s;
  s.WriteString(other);
  c.EncryptStream(s);
  EXPECT_EQ(StrToHexStr(s.ToString()), inPlace);

  // Not in place, a stream is left as it was and the result goes to EncryptedData.
  c.SetCipherInPlace(false);
  TMemoryStream t;
  t.WriteString(other);
  c.EncryptStream(t);
  EXPECT_EQ(t.ToString(), other);
  EXPECT_EQ(c.GetEncryptedDataHex(), inPlace);
}

TEST(SymmFrame, LinesRoundTripToOneHexLine) {
  TToyCipher c(nullptr);
  c.SetKeyHexStr("99");
  c.SetCipherMode(cmCFB);
  TStringList in, out;
  in.Add("first line");
  in.Add("second");
  const std::string hex = c.EncryptLines(in);
  c.DecryptLines(hex, out);
  ASSERT_EQ(out.Count(), 1);
  // Each line, the last included, gets CR LF: 10 + 2 + 6 + 2 = 20 bytes. DecryptLines delivers
  // them as hex, which is why out holds a single line.
  EXPECT_EQ(HexStrToStr(out.Get(0)), "first line\r\nsecond\r\n");
}

TEST(SymmFrame, FilesAndKeyFile) {
  const std::string dir = ::testing::TempDir();
  const std::string in = dir + "qz_symm_in.bin", enc = dir + "qz_symm_enc.bin", dec = dir + "qz_symm_dec.bin",
                    keys = dir + "qz_symm.key";
  const std::string p = Bytes(21);
  SaveStringToFile(in, p);
  TToyCipher c(nullptr);
  int genBefore = 0, genAfter = 0, keyEvt = 0, ivEvt = 0;
  // Collects one letter per change event, so the order of key and vector can be checked as well as
  // their number.
  std::string order;
  c.OnBeforeGenKeys = [&](TObject*) { ++genBefore; };
  c.OnAfterGenKeys = [&](TObject*) { ++genAfter; };
  c.OnChangeKey = [&](TObject*) { ++keyEvt, order += 'k'; };
  c.OnChangeInitVector = [&](TObject*) { ++ivEvt, order += 'v'; };

  // A file left by an earlier run would make the check for its absence fail.
  std::remove(keys.c_str());
  c.SaveKeysToFile(keys);  // neither key nor vector: no file
  EXPECT_FALSE(std::ifstream(keys).good());

  c.GenerateKeys(16);
  EXPECT_EQ(genBefore, 1);
  EXPECT_EQ(genAfter, 1);
  EXPECT_EQ(order, "kv");
  EXPECT_EQ(c.UserKeyByteLen(), 16u);
  EXPECT_EQ(c.InitVectorByteLen(), 8u);
  c.SetCipherMode(cmOFB);
  c.EncryptFile(in, enc);
  // The key goes into a file only its owner can read, also when it replaces a readable one.
  SaveStringToFile(keys, "old");
  ASSERT_EQ(::chmod(keys.c_str(), 0644), 0);
  c.SaveKeysToFile(keys);
  EXPECT_EQ(LoadFileToString(keys), "key=" + c.GetKeyHexStr() + "\r\niv=" + c.GetInitVectorHexStr() + "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(keys.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TToyCipher d(nullptr);
  // The key file holds only key and vector, so the mode must be set to match the one used for
  // encrypting.
  d.SetCipherMode(cmOFB);
  d.LoadKeysFromFile(keys);
  d.DecryptFile(enc, dec);
  EXPECT_EQ(LoadFileToString(dec), p);

  // Names match without case; a space before "=" is another name; empty values are skipped.
  SaveStringToFile(keys, "KEY=0A0B\r\nIv=\r\n");
  d.LoadKeysFromFile(keys);
  EXPECT_EQ(d.GetKeyHexStr(), "0A0B");
  // The empty "Iv=" did not clear the vector: d still has the one it loaded from the first file.
  EXPECT_EQ(d.GetInitVectorHexStr(), c.GetInitVectorHexStr());
  SaveStringToFile(keys, "key =0C0D\r\n");
  d.LoadKeysFromFile(keys);
  EXPECT_EQ(d.GetKeyHexStr(), "0A0B");

  EXPECT_THROW(d.EncryptFile(dir + "qz_no_such_file", enc), EFOpenError);
}

// 400 rounds of 16 key bytes and 8 vector bytes give 9600 values, about 38 for each of 0 to 254 if
// evenly spread. A missing 0 or 254 is therefore practically impossible by chance.
TEST(SymmFrame, GeneratedBytesNeverReach255) {
  TToyCipher c(nullptr);
  int counts[256] = {};
  for (int round = 0; round < 400; ++round) {
    c.GenerateKeys(16);
    for (uint32_t i = 0; i < 16; ++i) ++counts[c.UserKey()[i]];
    for (uint32_t i = 0; i < 8; ++i) ++counts[c.InitVector()[i]];
  }
  EXPECT_EQ(counts[255], 0);
  EXPECT_GT(counts[254], 0);
  EXPECT_GT(counts[0], 0);
}

TEST(SymmFrame, KeyIsReexpandedForEveryOperationAndPersists) {
  TToyCipher c(nullptr);
  c.SetKeyHexStr("0102030405");
  // Taken after the key is set, so the test depends only on the expansions that the two
  // encryptions add.
  const int afterSet = c.expansions;
  c.EncryptString("12345678");
  c.EncryptString("12345678");
  EXPECT_EQ(c.expansions, afterSet + 2);

  // The reader has to find the class by its name in the text to create it.
  RegisterClass(TToyCipher::StaticClass());
  c.SetName("Toy");
  c.SetCipherMode(cmOFB);
  c.SetInitVectorHexStr("0011");
  const std::string text = ComponentToText(c);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* t = dynamic_cast<TToyCipher*>(back.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetKeyHexStr(), "0102030405");
  // The vector is kept as the 2 bytes that were given; filling up to the block happens only when
  // it is used.
  EXPECT_EQ(t->GetInitVectorHexStr(), "0011");
  EXPECT_EQ(t->GetCipherMode(), cmOFB);
  EXPECT_EQ(t->EncryptString("abcdefgh"), c.EncryptString("abcdefgh"));
}

// The copy into the result stream splits itself when the destination lies just past a multiple
// of 4 KiB from the source: every placement and length, pieces and tail, lands whole and stays
// within its bytes.
TEST(SymmFrame, CopyBytesIsWholeAtEveryPlacement) {
  std::vector<uint8_t> arena(3 * 16384 + 3 * 4096);
  // Moves base up to a 4 KiB boundary, by a full 4096 bytes if the arena already starts on one;
  // the arena has room for that.
  uint8_t* base = arena.data() + (4096 - reinterpret_cast<uintptr_t>(arena.data()) % 4096);
  for (uint8_t& b : arena) b = 0xEE;
  for (uint32_t i = 0; i < 16384 + 8; ++i) base[i] = static_cast<uint8_t>(i * 131 + 7);
  for (const uint32_t apart : {0u, 8u, 16u, 24u, 63u, 64u, 200u}) {
    for (const uint32_t n : {0u, 1u, 2047u, 2048u, 2049u, 4101u, 16384u}) {
      // 16384 + 4096 is a multiple of 4096, so the destination lies exactly "apart" bytes past
      // one. It also begins beyond the longest source, so the two never overlap.
      uint8_t* to = base + 16384 + 4096 + apart;
      // Wipes the previous copy, which would otherwise make a copy that did nothing look right,
      // and sets marker bytes behind the longest length.
      std::fill(to, to + 16384 + 16, 0xEE);
      detail::CopyBytes(to, base, n);
      EXPECT_TRUE(std::equal(base, base + n, to)) << "apart " << apart << ", " << n << " bytes";
      // The first byte after the copy must still be the marker; for n = 0 this shows that nothing
      // was written.
      EXPECT_EQ(to[n], 0xEE) << "apart " << apart << ", " << n << " bytes";
    }
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// A stream that says it holds more than the frames' 32-bit count, without holding it: reads
// give zeros, writes are only counted.
class THugeStream final : public TStream {
 public:
  explicit THugeStream(int64_t Size) : size_(Size) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // Near the end the count shrinks to what is left, and at the end it is 0.
    const int64_t n = std::min(Count, size_ - pos_);
    std::memset(Buffer, 0, static_cast<size_t>(n));
    pos_ += n;
    reads += n;
    return n;
  }
  int64_t Write(const void*, int64_t Count) override {
    writes += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // An origin other than beginning or current counts from the stated size, so callers that seek
    // to the end learn the huge size.
    pos_ = Origin == soBeginning ? Offset : Origin == soCurrent ? pos_ + Offset : size_ + Offset;
    return pos_;
  }
  // Only the call is counted; the stated size stays as it was.
  void SetSize(int64_t) override { ++resized; }
  int64_t reads = 0, writes = 0, resized = 0;

 private:
  int64_t size_, pos_ = 0;
};

mode_t ModeOf(const std::string& File) {
  struct stat st {};
  // EXPECT is used because ASSERT cannot return from a function with a result. If stat fails, the
  // failure is recorded and the zeroed struct gives mode 0.
  EXPECT_EQ(::stat(File.c_str(), &st), 0) << File;
  return st.st_mode & 0777;
}

// A decrypted file is the plaintext: a new one is its owner's alone; an existing one keeps the
// mode its owner gave it; ciphertext is written like any other file.
TEST(SymmFrame, ADecryptedFileIsNewlyCreatedPrivate) {
  const std::string dir = ::testing::TempDir();
  const std::string in = dir + "qz_rights_in.bin", enc = dir + "qz_rights_enc.bin", dec = dir + "qz_rights_dec.bin";
  SaveStringToFile(in, Bytes(24));
  TToyCipher c(nullptr);
  c.SetKeyText("k");
  // A fixed mask makes an ordinary new file 0666 without 022, that is 0644, whatever the caller's
  // mask was. The old mask is put back after the loop.
  const mode_t mask = ::umask(022);
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    c.SetCipherInPlace(inPlace);
    // Both outputs must be new in each pass; the second pass would otherwise find the file that
    // the first one left at 0640.
    std::remove(enc.c_str());
    std::remove(dec.c_str());
    c.EncryptFile(in, enc);
    EXPECT_EQ(ModeOf(enc), 0644u);
    c.DecryptFile(enc, dec);
    EXPECT_EQ(ModeOf(dec), 0600u);
    EXPECT_EQ(LoadFileToString(dec), Bytes(24));
    // 0640 differs from both the private 0600 and the ordinary 0644, so finding it again proves
    // that the existing mode was kept.
    ASSERT_EQ(::chmod(dec.c_str(), 0640), 0);
    c.DecryptFile(enc, dec);
    EXPECT_EQ(ModeOf(dec), 0640u);
  }
  ::umask(mask);
  for (const std::string& f : {in, enc, dec}) std::remove(f.c_str());
}

// 4294967312 bytes, which cut to 32 bits would read as 16.
constexpr int64_t kOver32Bits = (int64_t{1} << 32) + 16;

TEST(InputSize, TheFramesRefuseWhatTheir32BitCountCannotStateBeforeTouchingIt) {
  EXPECT_EQ(CheckedInputSize(UINT32_MAX, "%u"), UINT32_MAX);
  try {
    // The value is widened before 1 is added; in 32 bits the sum would wrap to 0 and pass as a
    // valid size.
    CheckedInputSize(uint64_t{UINT32_MAX} + 1, "Input too large: %u bytes");
    ADD_FAILURE();
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Input too large: 4294967296 bytes");
  }

  TToyCipher c(nullptr);
  c.SetKeyText("k");
  for (bool inPlace : {false, true}) {
    c.SetCipherInPlace(inPlace);
    // A new stream for each mode, so its counters start from zero.
    THugeStream s(kOver32Bits);
    // Processed as 16 bytes before: in place, the rest of the input stayed in the clear.
    EXPECT_THROW(c.EncryptStream(s), ErrorCipher);
    EXPECT_THROW(c.DecryptStream(s), ErrorCipher);
    EXPECT_EQ(s.reads, 0);
    EXPECT_EQ(s.writes, 0);
    EXPECT_EQ(s.resized, 0);
  }

  // A sparse file: no disk and no memory spent on it.
  const std::string dir = ::testing::TempDir();
  const std::string in = dir + "qz_over_4gib.bin", out = dir + "qz_over_4gib.out";
  {
    // The inner scope closes the file before the cipher opens it.
    TFileStream f(in, fmCreate);
    f.SetSize(kOver32Bits);
  }
  std::remove(out.c_str());
  EXPECT_THROW(c.EncryptFile(in, out), ErrorCipher);
  EXPECT_THROW(c.DecryptFile(in, out), ErrorCipher);
  struct stat st;
  // stat must fail: the size is refused before the output file is created.
  EXPECT_NE(stat(out.c_str(), &st), 0) << "an output was written";
  std::remove(in.c_str());
}

}  // namespace
}  // namespace qz
