// One row per cipher component (each form of DES the component selects, both SAFER variants,
// AES on each of its paths): its factory, vector file, key limits and peer. Every row goes through the same checks: the
// vector file's known answers (one shot, block by block and many blocks at once); every mode
// in place and out of place, from buffers at every offset 0..7, with guard bytes around the
// output; the incremental form against the one-shot one; agreement with every peer that has
// the cipher and mode, on random keys and data; the key limits; and the missing-key error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/internal/CpuFeatures.h"
#include "support/CipherPeer.h"
#include "support/Ciphers.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace qz {
namespace {

using test::FromHex;
using test::PeerCall;
using test::PeerCipher;
using test::PeerLibrary;
using test::PeerMode;
using test::ToHex;
using test::VectorRecord;

using Factory = test::CipherFactory;

// A record of a vector file as the component sees it: the key and properties are set on the
// component; `pt` enciphers to `ct` from byte `skip` on (RC4's keystream at an offset).
struct Known {
  std::string pt, ct;
  size_t skip = 0;
};
using KnownFn = std::function<std::optional<Known>(TQZ_SymmCryptography&, const VectorRecord&)>;

// Per-case variation of the cipher's own properties, mirrored in the peer's call.
using VaryFn = std::function<void(TQZ_SymmCryptography&, PeerCall&, std::mt19937_64&)>;

struct Row {
  const char* name;
  Factory make;
  const char* productName;
  uint32_t extKeyBytes;
  const char* vectors;  // file under tests/vectors, nullptr for none
  KnownFn known;
  uint32_t keyMin, keyMax;  // the shortest and longest key accepted
  bool frameKeyMessages;    // refused with the frame's "Key too short/long" messages
  std::optional<PeerCipher> peer;
  uint32_t peerKeyMin = 0, peerKeyMax = 0;  // key lengths on which the peer defines the cipher as we do
  std::function<std::string(std::string)> peerKey = nullptr;  // the key as the peer takes it (null: unchanged)
  VaryFn vary = nullptr;
  int peerRounds = 0;    // the component's default rounds, as the peer is told them
  uint32_t keyStep = 1;  // the key lengths taken are keyMin, keyMin + keyStep, ... keyMax
  // A path chosen by processor feature: the features it runs on, and those masked to force it.
  uint32_t needs = 0, masks = 0;
  const char* path = nullptr;          // its name, for the skip message
  const char* (*pathNow)() = nullptr;  // the path the cipher takes now, checked against `path`

  bool Stream() const { return peer == PeerCipher::RC4; }
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

template <typename C>
Factory Make(std::function<void(C&)> configure = {}) {
  return test::MakeCipher<C>(std::move(configure));
}

void SetKey(TQZ_SymmCryptography& c, const std::string& key) {
  c.SetUserKey(key.data(), static_cast<uint32_t>(key.size()));
}

// key / pt / ct records.
std::optional<Known> Plain(TQZ_SymmCryptography& c, const VectorRecord& r) {
  SetKey(c, r.Bytes("key"));
  return Known{r.Bytes("pt"), r.Bytes("ct")};
}

// des.txt holds single and triple DES records; each form takes those of its key length.
KnownFn DESRecords(size_t keyBytes) {
  return [keyBytes](TQZ_SymmCryptography& c, const VectorRecord& r) -> std::optional<Known> {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    if (key.size() != keyBytes) return std::nullopt;
    SetKey(c, key);
    return Known{pt, ct};
  };
}

std::optional<Known> CASTRecord(TQZ_SymmCryptography& c, const VectorRecord& r) {
  if (r.Has("iterations")) {  // RFC 2144's maintenance test runs on the core (cast128_test)
    for (const char* a : {"iterations", "a_in", "b_in", "a_out", "b_out"}) (void)r.Text(a);
    return std::nullopt;
  }
  return Plain(c, r);
}

std::optional<Known> RC2Record(TQZ_SymmCryptography& c, const VectorRecord& r) {
  static_cast<TQZ_RC2Cryptography&>(c).SetEffectiveBits(static_cast<uint32_t>(r.Number("effbits")));
  return Plain(c, r);
}

std::optional<Known> RC4Record(TQZ_SymmCryptography& c, const VectorRecord& r) {
  SetKey(c, r.Bytes("key"));
  if (!r.Has("offset")) return Known{r.Bytes("pt"), r.Bytes("ct")};
  const size_t skip = static_cast<size_t>(r.Number("offset"));  // the keystream: zeros enciphered
  const std::string stream = r.Bytes("keystream");
  return Known{std::string(skip + stream.size(), '\0'), stream, skip};
}

std::optional<Known> RC5Record(TQZ_SymmCryptography& c, const VectorRecord& r) {
  static_cast<TQZ_RC5Cryptography&>(c).SetNumRounds(static_cast<int32_t>(r.Number("rounds")));
  return Plain(c, r);
}

// The 64-bit forms are the 128-bit ones with both key halves equal; every record's rounds lie
// in the component's 6..13.
std::optional<Known> SaferRecord(TQZ_SymmCryptography& c, const VectorRecord& r) {
  auto& s = static_cast<TQZ_SaferCryptography&>(c);
  s.SetUseSaferSK(r.Text("variant").rfind("SK", 0) == 0);
  s.SetNumRounds(static_cast<int32_t>(r.Number("rounds")));
  std::string key = r.Bytes("key");
  if (key.size() == 8) key += key;
  SetKey(c, key);
  return Known{r.Bytes("pt"), r.Bytes("ct")};
}

// aes.txt: every record names its mode, and all but ECB's carry a vector.
std::optional<Known> AESRecord(TQZ_SymmCryptography& c, const VectorRecord& r) {
  const std::string& mode = r.Text("mode");
  const TCipherMode m = mode == "ECB"   ? cmECB
                        : mode == "CBC" ? cmCBC
                        : mode == "CFB" ? cmCFB
                        : mode == "OFB" ? cmOFB
                                        : cmCTR;
  EXPECT_TRUE(m != cmCTR || mode == "CTR") << mode;
  c.SetCipherMode(m);
  if (r.Has("iv")) {
    const std::string iv = r.Bytes("iv");
    c.SetInitVector(iv.data(), static_cast<uint32_t>(iv.size()));
  } else {
    c.SetInitVector(nullptr, 0);
  }
  return Plain(c, r);
}

// The AES rows: one per path, forced through the feature mask.
Row AESRow(const char* name, const char* path, uint32_t needs, uint32_t masks) {
  Row r{name,
        Make<TQZ_AESCryptography>(),
        "AES cryptography",
        sizeof(AESExtendedKey),
        "aes.txt",
        AESRecord,
        16,
        32,
        true,
        PeerCipher::AES,
        16,
        32};
  r.keyStep = 8;
  r.needs = needs;
  r.masks = masks;
  r.path = path;
  r.pathNow = &AESPathName;
  return r;
}

VaryFn RC2Bits = [](TQZ_SymmCryptography& c, PeerCall& call, std::mt19937_64& rng) {
  call.effectiveBits = 40 + static_cast<uint32_t>(rng() % 216);
  static_cast<TQZ_RC2Cryptography&>(c).SetEffectiveBits(call.effectiveBits);
};

VaryFn RC5Rounds = [](TQZ_SymmCryptography& c, PeerCall& call, std::mt19937_64& rng) {
  call.rounds = 12 + static_cast<int>(rng() % 20);  // 12..31
  static_cast<TQZ_RC5Cryptography&>(c).SetNumRounds(call.rounds);
};

// The RC5 rows: one per path of its many-blocks functions, forced through the feature mask.
Row RC5Row(const char* name, const char* path, uint32_t needs, uint32_t masks) {
  Row r{name,
        Make<TQZ_RC5Cryptography>(),
        "RC5 cryptography",
        260,
        "rc5.txt",
        RC5Record,
        0,
        256,
        true,
        PeerCipher::RC5,
        0,
        256,
        nullptr,
        RC5Rounds,
        12};
  r.needs = needs;
  r.masks = masks;
  r.path = path;
  r.pathNow = &RC5PathName;
  return r;
}

// A row forced to one path of a cipher's many-blocks functions through the feature mask.
Row OnPath(Row r, const char* name, const char* path, const char* (*now)(), uint32_t needs, uint32_t masks) {
  r.name = name;
  r.needs = needs;
  r.masks = masks;
  r.path = path;
  r.pathNow = now;
  return r;
}

// The rows of each DES form on each path of its many-blocks functions, forced through the
// feature mask.
constexpr uint32_t kDESWide = cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI | cpu::kGFNI;
Row DESSingle() {
  return {"DES",
          Make<TQZ_DESCryptography>([](auto& c) { c.SetCipherQuant(1); }),
          "DES cryptography",
          128,
          "des.txt",
          DESRecords(8),
          8,
          8,
          false,
          PeerCipher::DES,
          8,
          8};
}
Row DESTriple() {
  return {"TripleDES",
          Make<TQZ_DESCryptography>(),
          "DES cryptography",
          384,
          "des.txt",
          DESRecords(24),
          24,
          24,
          false,
          PeerCipher::TripleDES,
          24,
          24};
}
// No peer has multiple DES; des_component_test builds it from single DES operations.
Row DESMultiple() {
  return {"MultipleDES",
          Make<TQZ_DESCryptography>([](auto& c) {
            c.SetCipherQuant(5);
            c.SetCipherMaskText("EDDED");
          }),
          "DES cryptography",
          640,
          nullptr,
          nullptr,
          40,
          40,
          false,
          std::nullopt};
}
Row DESRow(Row r, const char* path, uint32_t needs, uint32_t masks, const char* name) {
  return OnPath(std::move(r), name, path, &DESPathName, needs, masks);
}

constexpr uint32_t kAVX512 = cpu::kAVX512F | cpu::kAVX512BW;

Row RC2Row() {
  return {"RC2",
          Make<TQZ_RC2Cryptography>(),
          "RC2 cryptography",
          128,
          "rc2.txt",
          RC2Record,
          1,
          128,
          true,
          PeerCipher::RC2,
          1,
          128,
          nullptr,
          RC2Bits};
}

constexpr uint32_t kSkipjackSliced = cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI;
Row SkipjackRow() {
  return {"Skipjack",
          Make<TQZ_SkipJackCryptography>(),
          "SkipJack cryptography",
          2560,
          "skipjack.txt",
          Plain,
          10,
          10,
          true,
          PeerCipher::Skipjack,
          10,
          10};
}

Row IDEARow() {
  return {"IDEA",
          Make<TQZ_IDEACryptography>(),
          "IDEA cryptography",
          212,
          "idea.txt",
          Plain,
          16,
          16,
          true,
          PeerCipher::IDEA,
          16,
          16};
}

// OpenSSL reads a byte of an empty key, so its empty key is not this library's.
Row BlowfishRow() {
  return {"Blowfish",
          Make<TQZ_BFCryptography>(),
          "Blowfish cryptography",
          4168,
          "blowfish.txt",
          Plain,
          0,
          72,
          true,
          PeerCipher::Blowfish,
          1,
          72};
}
// The peers follow RFC 2144's 12 rounds for keys of 10 bytes or fewer; this library runs 16
// over the key zero-padded to 16 bytes, which is what the peers give for the padded key.
Row CASTRow() {
  return {"CAST128",
          Make<TQZ_CASTCryptography>(),
          "CAST cryptography",
          128,
          "cast128.txt",
          CASTRecord,
          0,
          16,
          true,
          PeerCipher::CAST128,
          0,
          16,
          [](std::string k) { return k.resize(16, '\0'), k; }};
}
// The AVX-512 lane path of CAST-128, code built for AVX2 as well.
constexpr uint32_t kLanesAVX512 = cpu::kAVX2 | kAVX512;

VaryFn SaferRounds = [](TQZ_SymmCryptography& c, PeerCall& call, std::mt19937_64& rng) {
  call.rounds = 6 + static_cast<int>(rng() % 8);  // 6..13
  static_cast<TQZ_SaferCryptography&>(c).SetNumRounds(call.rounds);
};

Row SaferSKRow() {
  return {"SaferSK",
          Make<TQZ_SaferCryptography>(),
          "Safer cryptography",
          217,
          "safer.txt",
          SaferRecord,
          16,
          16,
          true,
          PeerCipher::SaferSK,
          16,
          16,
          nullptr,
          SaferRounds,
          6};
}
Row SaferKRow() {
  return {"SaferK",
          Make<TQZ_SaferCryptography>([](auto& c) { c.SetUseSaferSK(false); }),
          "Safer cryptography",
          217,
          "safer.txt",
          SaferRecord,
          16,
          16,
          true,
          PeerCipher::SaferK,
          16,
          16,
          nullptr,
          SaferRounds,
          6};
}
constexpr uint32_t kSaferWide = cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI;

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      DESSingle(),
      DESRow(DESSingle(), "AVX-512", kDESWide, 0, "DES_AVX512"),
      DESRow(DESSingle(), "AVX2", cpu::kAVX2, kDESWide, "DES_AVX2"),
      DESRow(DESSingle(), "portable", 0, kDESWide | cpu::kAVX2, "DES_Portable"),
      DESTriple(),
      DESRow(DESTriple(), "AVX-512", kDESWide, 0, "TripleDES_AVX512"),
      DESRow(DESTriple(), "AVX2", cpu::kAVX2, kDESWide, "TripleDES_AVX2"),
      DESRow(DESTriple(), "portable", 0, kDESWide | cpu::kAVX2, "TripleDES_Portable"),
      DESMultiple(),
      DESRow(DESMultiple(), "AVX-512", kDESWide, 0, "MultipleDES_AVX512"),
      DESRow(DESMultiple(), "AVX2", cpu::kAVX2, kDESWide, "MultipleDES_AVX2"),
      DESRow(DESMultiple(), "portable", 0, kDESWide | cpu::kAVX2, "MultipleDES_Portable"),
      BlowfishRow(),
      OnPath(BlowfishRow(), "Blowfish_AVX2", "AVX2", &BFPathName, cpu::kAVX2, 0),
      OnPath(BlowfishRow(), "Blowfish_Portable", "portable", &BFPathName, 0, cpu::kAVX2),
      CASTRow(),
      OnPath(CASTRow(), "CAST128_AVX512", "AVX-512", &CASTPathName, kLanesAVX512, 0),
      OnPath(CASTRow(), "CAST128_AVX2", "AVX2", &CASTPathName, cpu::kAVX2, cpu::kAVX512F),
      OnPath(CASTRow(), "CAST128_Portable", "portable", &CASTPathName, 0, cpu::kAVX2),
      IDEARow(),
      OnPath(IDEARow(), "IDEA_AVX512", "AVX-512", &IdeaPathName, kAVX512, 0),
      OnPath(IDEARow(), "IDEA_AVX2", "AVX2", &IdeaPathName, cpu::kAVX2, cpu::kAVX512F),
      OnPath(IDEARow(), "IDEA_Portable", "portable", &IdeaPathName, 0, cpu::kAVX2 | cpu::kAVX512F),
      RC2Row(),
      OnPath(RC2Row(), "RC2_AVX512", "AVX-512", &RC2PathName, kAVX512, 0),
      OnPath(RC2Row(), "RC2_AVX2", "AVX2", &RC2PathName, cpu::kAVX2, cpu::kAVX512F),
      OnPath(RC2Row(), "RC2_Portable", "portable", &RC2PathName, 0, cpu::kAVX2 | cpu::kAVX512F),
      // No longest key: any length up to 2^31 - 1 is taken, the schedule reading the first 256.
      {"RC4", Make<TQZ_RC4Cryptography>(), "RC4 cryptography", 1032, "rc4.txt", RC4Record, 1, 0, true, PeerCipher::RC4,
       1, 256},
      {"RC5", Make<TQZ_RC5Cryptography>(), "RC5 cryptography", 260, "rc5.txt", RC5Record, 0, 256, true, PeerCipher::RC5,
       0, 256, nullptr, RC5Rounds, 12},
      RC5Row("RC5_AVX2", "AVX2", cpu::kAVX2, 0),
      RC5Row("RC5_Portable", "portable", 0, cpu::kAVX2),
      SaferSKRow(),
      OnPath(SaferSKRow(), "SaferSK_AVX512", "AVX-512", &SaferPathName, kSaferWide, 0),
      OnPath(SaferSKRow(), "SaferSK_Portable", "portable", &SaferPathName, 0, cpu::kAVX512VBMI),
      SaferKRow(),
      OnPath(SaferKRow(), "SaferK_AVX512", "AVX-512", &SaferPathName, kSaferWide, 0),
      OnPath(SaferKRow(), "SaferK_Portable", "portable", &SaferPathName, 0, cpu::kAVX512VBMI),
      SkipjackRow(),
      OnPath(SkipjackRow(), "Skipjack_AVX512", "AVX-512", &SkipJackPathName, kSkipjackSliced, 0),
      OnPath(SkipjackRow(), "Skipjack_Portable", "portable", &SkipJackPathName, 0, kSkipjackSliced),
      AESRow("AES_VAES", "VAES", cpu::kAESNI | cpu::kSSSE3 | cpu::kSSE41 | cpu::kVAES | cpu::kAVX512F | cpu::kAVX512BW,
             0),
      AESRow("AES_AESNI", "AES-NI", cpu::kAESNI | cpu::kSSSE3 | cpu::kSSE41, cpu::kVAES),
      AESRow("AES_VectorPermuteAVX2", "vector-permute AVX2", cpu::kSSSE3 | cpu::kAVX2, cpu::kAESNI),
      AESRow("AES_VectorPermute", "vector-permute", cpu::kSSSE3, cpu::kAESNI | cpu::kAVX2),
      AESRow("AES_Portable", "portable", 0, cpu::kAESNI | cpu::kSSSE3),
  };
  return rows;
}

std::vector<TCipherMode> Modes(const Row& r) {
  if (r.Stream()) return {cmECB};  // RC4 has no modes; the property stays ECB
  return {cmECB, cmCBC, cmCFB, cmOFB, cmCTR};
}

PeerMode ToPeer(const Row& r, TCipherMode m) {
  if (r.Stream()) return PeerMode::Stream;
  const PeerMode modes[] = {PeerMode::ECB, PeerMode::CBC, PeerMode::CFB, PeerMode::OFB, PeerMode::CTR};
  return modes[m];
}

// Forces a row's path for the lifetime of the object; skips, naming the path, where this
// processor (or QZ_CPU_MASK) cannot run it.
class PathScope {
 public:
  // Returns an empty string when the path can run, else why not.
  static std::string Unavailable(const Row& r) {
    if ((cpu::Detected() & r.needs) != r.needs)
      return std::string(r.name) + " path " + r.path + " needs " + cpu::Names(r.needs & ~cpu::Detected()) +
             ", which this processor lacks";
    if (!cpu::Has(r.needs))
      return std::string(r.name) + " path " + r.path + ": " + cpu::Names(r.needs & cpu::Mask()) + " masked";
    return "";
  }
  explicit PathScope(const Row& r) : mask_(r.masks) {}

 private:
  cpu::ScopedMask mask_;
};

#define QZ_FORCE_PATH(row)                                                 \
  if (const std::string why = PathScope::Unavailable(row); !why.empty()) { \
    GTEST_SKIP() << why;                                                   \
  }                                                                        \
  PathScope forced_path(row);                                              \
  if ((row).path) {                                                        \
    ASSERT_STREQ((row).pathNow(), (row).path);                             \
  }

std::string Random(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

std::string Result(const TMemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// Out of place: the result stream; the caller's bytes stay as they were.
std::string OutOfPlace(TQZ_SymmCryptography& c, bool encrypting, const char* data, size_t n) {
  c.SetCipherInPlace(false);
  const std::string before(data, n);
  if (encrypting)
    c.Encrypt(const_cast<char*>(data), static_cast<uint32_t>(n));
  else
    c.Decrypt(const_cast<char*>(data), static_cast<uint32_t>(n));
  EXPECT_EQ(std::string(data, n), before) << "the input changed";
  return Result(encrypting ? c.GetEncryptedData() : c.GetDecryptedData());
}

// With a block event assigned the frame walks block by block; without one it takes the
// cipher's many-block paths. The events since the last call are counted in gBlockEvents.
int gBlockEvents = 0;
void BlockEvents(TQZ_SymmCryptography& c, bool on) {
  gBlockEvents = 0;
  if (on)
    c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = [](TObject*, void*, uint32_t, uint32_t) { ++gBlockEvents; };
  else
    c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = nullptr;
}

class CipherConformance : public ::testing::TestWithParam<Row> {
 protected:
  std::unique_ptr<TQZ_SymmCryptography> Keyed(std::mt19937_64& rng) {
    const Row& r = GetParam();
    auto c = r.make();
    SetKey(*c, Random(rng, r.keyMax ? r.keyMax : 16));
    c->SetInitVectorHexStr("F0E1D2C3B4A596870F1E2D3C4B5A6978");  // the first block's length of it
    return c;
  }
};

INSTANTIATE_TEST_SUITE_P(All, CipherConformance, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each record one shot (the many-blocks paths), with a block event (block by block), and nine
// copies in place from a buffer one byte off alignment.
TEST_P(CipherConformance, KnownAnswersOfTheVectorFile) {
  const Row& r = GetParam();
  if (!r.vectors) GTEST_SKIP() << r.name << " has no vector file";
  QZ_FORCE_PATH(r);
  auto c = r.make();
  int used = 0;
  test::ForEachVector(r.vectors, [&](const VectorRecord& rec) {
    const std::optional<Known> k = r.known(*c, rec);
    if (!k) return;
    ++used;
    for (bool events : {false, true}) {
      SCOPED_TRACE(events ? "block by block" : "many blocks");
      BlockEvents(*c, events);
      const std::string ct = FromHex(c->EncryptString(k->pt));
      ASSERT_EQ(ct.size(), k->pt.size());
      EXPECT_EQ(ToHex(ct.substr(k->skip)), ToHex(k->ct));
      EXPECT_EQ(c->DecryptHexString(ToHex(ct)), ToHex(k->pt));
    }
    BlockEvents(*c, false);
    if (r.Stream()) return;
    // Copies of an ECB record encrypt alike; a chained mode's record is taken once.
    const int copies = c->GetCipherMode() == cmECB ? 9 : 1;
    std::string many;
    for (int i = 0; i < copies; ++i) many += k->pt;
    std::string buf = "?" + many;
    c->SetCipherInPlace(true);
    c->Encrypt(buf.data() + 1, static_cast<uint32_t>(many.size()));
    const size_t len = k->pt.size();
    for (int i = 0; i < copies; ++i) EXPECT_EQ(ToHex(buf.substr(1 + len * i, len)), ToHex(k->ct)) << "copy " << i;
    c->Decrypt(buf.data() + 1, static_cast<uint32_t>(many.size()));
    EXPECT_EQ(buf.substr(1), many);
    c->SetCipherInPlace(false);
  });
  EXPECT_GT(used, 0);
}

// Every mode at lengths around the block and the engine's chunks, from every offset 0..7:
// in place the result equals the out-of-place one and nothing is written outside the bytes
// given; out of place the input stays; the block-by-block walk gives the same bytes; and
// decryption undoes encryption both ways.
TEST_P(CipherConformance, EveryModeInPlaceAndOutOfPlaceAtEveryOffset) {
  const Row& r = GetParam();
  QZ_FORCE_PATH(r);
  std::mt19937_64 rng(std::hash<std::string>{}(r.name));
  auto c = Keyed(rng);
  constexpr size_t kGuard = 16;
  const char kFill = '\xA5';
  for (TCipherMode mode : Modes(r)) {
    c->SetCipherMode(mode);
    // Around the blocks of 8 and 16 bytes, the 64-block chunks and AES's groups of 8 and 16.
    for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 255, 256, 257, 520, 1041}) {
      const std::string data = Random(rng, n);
      for (size_t offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << n << " offset " << offset);
        // One allocation: an overrun lands in the guard bytes, not past the heap block.
        std::string buf(kGuard + offset + n + kGuard, kFill);
        char* at = buf.data() + kGuard + offset;
        std::memcpy(at, data.data(), n);
        const std::string enc = OutOfPlace(*c, true, at, n);
        ASSERT_EQ(enc.size(), n);
        if (n >= c->BlockByteLen()) {
          ASSERT_NE(enc, data);
        }
        BlockEvents(*c, true);
        ASSERT_EQ(ToHex(OutOfPlace(*c, true, at, n)), ToHex(enc)) << "block by block";
        if (!r.Stream() && (mode == cmECB || mode == cmCBC)) {
          EXPECT_EQ(gBlockEvents, static_cast<int>(n / c->BlockByteLen()));
        }
        BlockEvents(*c, false);

        c->SetCipherInPlace(true);
        c->Encrypt(at, static_cast<uint32_t>(n));
        ASSERT_EQ(ToHex(std::string(at, n)), ToHex(enc)) << "in place";
        for (size_t i = 0; i < kGuard + offset; ++i) ASSERT_EQ(buf[i], kFill) << "written before the output";
        for (size_t i = kGuard + offset + n; i < buf.size(); ++i) ASSERT_EQ(buf[i], kFill) << "written past the output";
        c->Decrypt(at, static_cast<uint32_t>(n));
        ASSERT_EQ(ToHex(std::string(at, n)), ToHex(data)) << "decrypted in place";
        for (size_t i = 0; i < kGuard + offset; ++i) ASSERT_EQ(buf[i], kFill) << "written before the output";
        for (size_t i = kGuard + offset + n; i < buf.size(); ++i) ASSERT_EQ(buf[i], kFill) << "written past the output";

        std::memcpy(at, enc.data(), n);
        ASSERT_EQ(ToHex(OutOfPlace(*c, false, at, n)), ToHex(data)) << "decrypted out of place";
        BlockEvents(*c, true);
        ASSERT_EQ(ToHex(OutOfPlace(*c, false, at, n)), ToHex(data)) << "decrypted block by block";
        BlockEvents(*c, false);
      }
    }
  }
}

// The incremental form gives the one-shot bytes whatever the pieces.
TEST_P(CipherConformance, PiecesEqualOneShot) {
  const Row& r = GetParam();
  QZ_FORCE_PATH(r);
  std::mt19937_64 rng(std::hash<std::string>{}(r.name) + 1);
  auto c = Keyed(rng);
  // Pieces that end inside a block, complete one, or leave a block unfinished twice running.
  const std::vector<std::vector<size_t>> splits = {
      {},        {0}, {1}, {1, 2, 3, 4, 5, 6, 7, 9}, {7, 8}, {3, 5, 40}, {13, 21, 50}, {8, 16, 24, 32}, {17, 33, 300},
      {256, 260}};
  for (TCipherMode mode : Modes(r)) {
    c->SetCipherMode(mode);
    for (size_t n : {size_t{64}, size_t{77}, size_t{600}}) {
      const std::string data = Random(rng, n);
      for (bool encrypting : {true, false}) {
        const std::string whole = OutOfPlace(*c, encrypting, data.data(), n);
        for (const auto& cuts : splits) {
          if (!cuts.empty() && cuts.back() > n) continue;
          SCOPED_TRACE(testing::Message()
                       << "mode " << mode << " length " << n << (encrypting ? " encrypting" : " decrypting")
                       << " pieces " << cuts.size() + 1);
          TSymmCipherStream s = encrypting ? c->StartEncrypt() : c->StartDecrypt();
          std::string out;
          size_t at = 0;
          for (size_t cut : cuts) {
            s.Update(data.data() + at, cut - at, out);
            at = cut;
          }
          s.Update(data.data() + at, n - at, out);
          s.Finish(out);
          ASSERT_EQ(ToHex(out), ToHex(whole));
        }
      }
    }
  }
}

// The shortest and longest keys are taken; one byte shorter or longer is refused with the
// component's error class and leaves the key in force.
TEST_P(CipherConformance, KeyLimits) {
  const Row& r = GetParam();
  auto c = r.make();
  EXPECT_EQ(c->GetAbout().GetProductName(), r.productName);
  if (r.frameKeyMessages) {
    EXPECT_EQ(c->GetKeyMinByteLen(), r.keyMin);
    EXPECT_EQ(c->GetKeyMaxByteLen(), r.keyMax ? r.keyMax : 2147483647u);
  }
  const std::string big(r.keyMax ? r.keyMax + 1 : 1000, '\x42');
  for (uint32_t len : {r.keyMin, r.keyMax ? r.keyMax : 1000u}) {
    SCOPED_TRACE(testing::Message() << "key of " << len << " bytes");
    SetKey(*c, big.substr(0, len));
    ASSERT_TRUE(c->IsReadyToEncrypt());
    EXPECT_EQ(c->GetKeyHexStr(), ToHex(big.substr(0, len)));
    EXPECT_EQ(c->GetExtKeyHexStr().size(), 2u * r.extKeyBytes);
    const std::string text(24, 't');
    EXPECT_EQ(c->DecryptHexString(c->EncryptString(text)), ToHex(text));
  }
  const std::string kept = c->GetKeyHexStr(), keptExt = c->GetExtKeyHexStr();
  std::vector<uint32_t> refused;
  if (r.keyMin > 0) refused.push_back(r.keyMin - 1);
  if (r.keyMax) refused.push_back(r.keyMax + 1);
  ASSERT_FALSE(refused.empty());
  for (uint32_t len : refused) {
    SCOPED_TRACE(testing::Message() << "key of " << len << " bytes");
    try {
      c->SetUserKey(big.data(), len);
      ADD_FAILURE() << "accepted";
    } catch (const ErrorCipher& e) {
      const std::string m = e.what();
      if (r.frameKeyMessages && len < r.keyMin) {
        EXPECT_EQ(m, "Key too short: " + std::to_string(len) + " bytes, must be at least " + std::to_string(r.keyMin) +
                         " bytes");
      } else if (r.frameKeyMessages) {
        EXPECT_EQ(m, "Key too long: " + std::to_string(len) + " bytes, must not exceed " + std::to_string(r.keyMax) +
                         " bytes");
      } else {
        EXPECT_NE(m.find(std::to_string(r.keyMin)), std::string::npos) << m;  // names the length it needs
      }
    }
    EXPECT_EQ(c->GetKeyHexStr(), kept);
    EXPECT_EQ(c->GetExtKeyHexStr(), keptExt);
  }
}

// Every cipher the tests run over is held to its vectors and peers here too.
TEST(CipherConformanceAll, RowsCoverEveryCipher) {
  std::vector<std::string> covered;
  for (const Row& r : Rows()) covered.push_back(r.make()->ClassName());
  for (const test::CipherCase& c : test::AllCiphers())
    EXPECT_NE(std::find(covered.begin(), covered.end(), c.make()->ClassName()), covered.end()) << c.name;
}

// Without a key every operation is refused, by one message naming the component.
TEST(CipherConformanceAll, MissingKeyIsRefusedByEveryCipher) {
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.name);
    auto c = r.make();
    c->SetName("Cipher1");
    ASSERT_FALSE(c->IsReadyToEncrypt());
    ASSERT_FALSE(c->IsReadyToDecrypt());
    const std::string enc = "Cipher1 is not ready to encrypt, must have valid key";
    const std::string dec = "Cipher1 is not ready to decrypt, must have valid key";
    auto message = [](const std::function<void()>& f) -> std::string {
      try {
        f();
      } catch (const ErrorCipher& e) {
        return e.what();
      }
      return "(no error)";
    };
    std::string buf(16, 'x');
    EXPECT_EQ(message([&] { c->Encrypt(buf.data(), 16); }), enc);
    EXPECT_EQ(message([&] { c->EncryptString("abc"); }), enc);
    EXPECT_EQ(message([&] { c->StartEncrypt(); }), enc);
    EXPECT_EQ(message([&] { c->Decrypt(buf.data(), 16); }), dec);
    EXPECT_EQ(message([&] { c->DecryptHexString("00"); }), dec);
    EXPECT_EQ(message([&] { c->StartDecrypt(); }), dec);
    EXPECT_EQ(buf, std::string(16, 'x'));
    EXPECT_EQ(c->GetEncryptedData().Size(), 0);
  }
}

// ---- against the peers: one test per row, mode and peer library ----

struct PeerCase {
  const Row* row;
  TCipherMode mode;
  PeerLibrary library;
};

void PrintTo(const PeerCase& p, std::ostream* os) { *os << p.row->name; }

std::vector<PeerCase> PeerCases() {
  std::vector<PeerCase> v;
  for (const Row& r : Rows())
    for (TCipherMode m : Modes(r))
      for (PeerLibrary lib : test::kPeerLibraries) v.push_back({&r, m, lib});
  return v;
}

class CipherConformancePeer : public ::testing::TestWithParam<PeerCase> {};

INSTANTIATE_TEST_SUITE_P(All, CipherConformancePeer, ::testing::ValuesIn(PeerCases()), [](const auto& info) {
  const PeerCase& p = info.param;
  return std::string(p.row->name) + "_" + test::PeerModeName(ToPeer(*p.row, p.mode)) + "_" +
         test::PeerLibraryName(p.library);
});

// Random keys of every length the peer shares with us, random vectors and lengths 0..100 and
// 500..1199:
// the component's encryption (out of place, or in place from an odd offset; every other case
// block by block) is the peer's, the component decrypts it back, and so does the peer.
TEST_P(CipherConformancePeer, AgreesOnRandomData) {
  const PeerCase& p = GetParam();
  const Row& r = *p.row;
  const char* lib = test::PeerLibraryName(p.library);
  const PeerMode mode = ToPeer(r, p.mode);
  if (!r.peer) GTEST_SKIP() << "no peer has " << r.name;
  if (!test::PeerHas(p.library, *r.peer, mode))
    GTEST_SKIP() << lib << " has no " << r.name << " " << test::PeerModeName(mode);
  const test::PeerKeyRange theirs = test::PeerKeyLengths(p.library, *r.peer);
  const uint32_t lo = std::max(r.peerKeyMin, r.peerKey ? 0u : theirs.min);
  const uint32_t hi = std::min(r.peerKeyMax, r.peerKey ? r.peerKeyMax : theirs.max);
  if (lo > hi) GTEST_SKIP() << lib << " takes no key length " << r.name << " shares";
  QZ_FORCE_PATH(r);
  const uint32_t B = static_cast<uint32_t>(test::PeerBlockBytes(*r.peer));

  std::mt19937_64 rng(std::hash<std::string>{}(std::string(r.name) + lib) + p.mode);
  for (int t = 0; t < 40; ++t) {
    auto c = r.make();
    c->SetCipherMode(p.mode);
    PeerCall call;
    call.cipher = *r.peer;
    call.mode = mode;
    call.rounds = r.peerRounds;
    if (r.vary && t % 4) r.vary(*c, call, rng);  // every fourth case keeps the component's defaults
    const std::string key = Random(rng, lo + r.keyStep * (rng() % ((hi - lo) / r.keyStep + 1)));
    // Every eighth case longer than the engine's chunk of 64 blocks.
    const size_t n = t % 8 == 7 ? 500 + rng() % 700 : rng() % 101;
    const std::string iv = Random(rng, B), data = Random(rng, n);
    SetKey(*c, key);
    c->SetInitVector(iv.data(), B);
    call.key = r.peerKey ? r.peerKey(key) : key;
    call.iv = iv;
    call.data = data;
    SCOPED_TRACE(testing::Message() << "case " << t << " key " << ToHex(key) << " iv " << ToHex(iv) << " rounds "
                                    << call.rounds << " bits " << call.effectiveBits << " data " << ToHex(data));
    const std::optional<std::string> want = test::PeerRun(p.library, call);
    ASSERT_TRUE(want.has_value()) << lib << " refused the call";
    BlockEvents(*c, t % 2 == 1);
    std::string got;
    if (t % 3 == 2) {  // in place, from an odd offset
      std::string buf = "..." + data;
      c->SetCipherInPlace(true);
      c->Encrypt(buf.data() + 3, static_cast<uint32_t>(data.size()));
      c->SetCipherInPlace(false);
      got = buf.substr(3);
    } else {
      got = OutOfPlace(*c, true, data.data(), data.size());
    }
    ASSERT_EQ(ToHex(got), ToHex(*want));
    ASSERT_EQ(ToHex(OutOfPlace(*c, false, want->data(), want->size())), ToHex(data));
    BlockEvents(*c, false);
    call.encrypt = false;
    call.data = *want;
    ASSERT_EQ(ToHex(test::PeerRun(p.library, call).value_or("(refused)")), ToHex(data)) << lib << "'s decryption";
  }
}

}  // namespace
}  // namespace qz
