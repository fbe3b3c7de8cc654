// qz pkcs12 against the openssl tool both ways: files openssl makes print as openssl prints
// them, files qz --export makes (default and legacy) are read by openssl, the refusals (wrong
// password, huge iteration counts, no partial output), a file of a hundred certificates opened
// in memory a small multiple of its size.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "der/QZDER.h"
#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_pkcs12_", tag); }

#define QZ_NEED_OPENSSL() \
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed"

// A CA and a leaf under it, by openssl, once; whether its legacy provider is there.
struct Files {
  std::string key = Temp("key.pem"), cert = Temp("cert.pem"), ca = Temp("ca.pem"), caKey = Temp("ca.key");
  bool legacy = false;
  Files() {
    int status = -1;
    Shell("openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + caKey + "' -out '" + ca +
              "' -subj '/CN=Test CA' -days 2 2>/dev/null && openssl req -newkey rsa:1024 -nodes -keyout '" + key +
              "' -subj '/CN=Leaf/O=QZ' 2>/dev/null | openssl x509 -req -CA '" + ca + "' -CAkey '" + caKey +
              "' -days 2 -out '" + cert + "' 2>/dev/null",
          &status);
    EXPECT_EQ(status, 0);
    Shell("openssl list -providers -provider legacy 2>/dev/null | grep -q legacy", &status);
    legacy = status == 0;
  }
};
const Files& F() {
  static Files f;
  return f;
}

std::string OpenSSLExport(const std::string& options, const std::string& tag) {
  const std::string file = Temp(tag);
  int status = -1;
  Shell("openssl pkcs12 -export " + options + " -inkey '" + F().key + "' -in '" + F().cert + "' -certfile '" + F().ca +
            "' -name 'the key' -passout pass:pw -out '" + file + "' 2>/dev/null",
        &status);
  EXPECT_EQ(status, 0);
  return file;
}

// What both tools print of a file, with --noenc: the same text, bag by bag.
TEST(CliPkcs12, PrintsOpenSSLFilesAsOpenSSLDoes) {
  QZ_NEED_OPENSSL();
  struct Case {
    const char* what;
    std::string options;
    bool legacy;
  } cases[] = {{"default", "", false}, {"legacy", "-legacy", true}, {"without MAC", "-nomac", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.legacy && !F().legacy) {
      std::cout << "[  SKIPPED ] legacy: OpenSSL's legacy provider is missing\n";
      continue;
    }
    const std::string file = OpenSSLExport(c.options, "openssl.p12");
    const std::pair<const char*, const char*> modes[] = {{"--noenc", "-noenc"},
                                                         {"-nodes", "-nodes"},
                                                         {"--noenc --nokeys", "-nokeys"},
                                                         {"--noenc --nocerts", "-noenc -nocerts"},
                                                         {"--noenc --clcerts", "-noenc -clcerts"},
                                                         {"--noenc --cacerts", "-noenc -cacerts"}};
    for (const auto& [mode, theirs] : modes) {
      SCOPED_TRACE(mode);
      const CliRun run = RunQz("pkcs12 --in " + file + " --passin pass:pw " + mode);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, Shell("openssl pkcs12 " + std::string(c.legacy ? "-legacy " : "") + theirs + " -in '" + file +
                               "' -passin pass:pw 2>/dev/null"));
      EXPECT_EQ(run.err, c.options == "-nomac" ? "Warning: MAC is absent!\n" : "");
    }
  }
}

TEST(CliPkcs12, InfoNamesTheMacAndTheSchemes) {
  QZ_NEED_OPENSSL();
  const std::string file = OpenSSLExport("", "info.p12");
  const CliRun run = RunQz("pkcs12 --in " + file + " --passin pass:pw --info --nokeys");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "MAC: sha256, Iteration 2048\nMAC length: 32, salt length: 8\n"
            "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256\n"
            "Certificate bag\nCertificate bag\nPKCS7 Data\n"
            "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256\n");
}

TEST(CliPkcs12, ExportsWhatOpenSSLReads) {
  QZ_NEED_OPENSSL();
  const std::string keyDER = Shell("openssl pkey -in '" + F().key + "' -outform DER");
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "default");
    if (legacy && !F().legacy) GTEST_SKIP() << "legacy: OpenSSL's legacy provider is missing";
    const std::string file = Temp(legacy ? "legacy.p12" : "default.p12");
    // The chain first in --in: the certificate of the key is found by its public key.
    const std::string both = Temp("both.pem");
    WriteFile(both, ReadFile(F().ca) + ReadFile(F().cert));
    const CliRun run = RunQz("pkcs12 --export --inkey " + F().key + " --in " + both +
                             " --name 'the key' --passout pass:pw" + (legacy ? " --legacy" : "") + " --out " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string mode = legacy ? "-legacy " : "";
    int status = -1;
    const std::string info =
        Shell("openssl pkcs12 " + mode + "-info -noenc -in '" + file + "' -passin pass:pw 2>&1", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find(legacy ? "MAC: sha1, Iteration 2048\n" : "MAC: sha256, Iteration 2048\n"), std::string::npos)
        << info;
    EXPECT_NE(info.find(legacy ? "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC"
                               : "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC"),
              std::string::npos)
        << info;
    // openssl finds the key's certificate by localKeyID, and prints the pair as it made them.
    const std::string theirs = OpenSSLExport(legacy ? "-legacy" : "", "reference.p12");
    EXPECT_EQ(Shell("openssl pkcs12 " + mode + "-noenc -clcerts -in '" + file + "' -passin pass:pw 2>/dev/null"),
              Shell("openssl pkcs12 " + mode + "-noenc -clcerts -in '" + theirs + "' -passin pass:pw 2>/dev/null"));
    EXPECT_EQ(Shell("openssl pkcs12 " + mode + "-nokeys -cacerts -in '" + file + "' -passin pass:pw 2>/dev/null"),
              Shell("openssl pkcs12 " + mode + "-nokeys -cacerts -in '" + theirs + "' -passin pass:pw 2>/dev/null"));
    EXPECT_EQ(Shell("openssl pkcs12 " + mode + "-nocerts -noenc -in '" + file +
                    "' -passin pass:pw 2>/dev/null | openssl pkey -outform DER"),
              keyDER);
  }
}

TEST(CliPkcs12, KeysOutEncryptedUnderPassout) {
  QZ_NEED_OPENSSL();
  const std::string file = OpenSSLExport("", "passout.p12"), out = Temp("passout.pem");
  const CliRun run = RunQz("pkcs12 --in " + file + " --passin pass:pw --nocerts --passout pass:other --out " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string pem = ReadFile(out);
  EXPECT_NE(pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(pem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  EXPECT_EQ(Shell("openssl pkey -in '" + out + "' -passin pass:other -outform DER"),
            Shell("openssl pkey -in '" + F().key + "' -outform DER"));
}

// A copy of `file` whose MAC asks for `count` iterations (the MAC then no longer matches: the
// count must be refused before that is found out).
std::string WithMacIterations(const std::string& file, int32_t count) {
  const std::string der = ReadFile(file);
  qz::TDERNode pfx;
  pfx.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
  pfx.GetChild(2)->GetChild(2)->SetSmallVal(count);
  const std::string out = Temp("count" + std::to_string(count) + ".p12");
  WriteFile(out, pfx.GetDERBytes());
  return out;
}

TEST(CliPkcs12, RefusalsAndNoPartialOutput) {
  QZ_NEED_OPENSSL();
  const std::string file = OpenSSLExport("", "refuse.p12"), out = Temp("refused.pem");
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"--in " + file + " --passin pass:wrong --noenc", 1, "qz pkcs12: '" + file + "': bad password or damaged file\n"},
      {"--in " + WithMacIterations(file, 4096) + " --passin pass:pw --noenc --max-iter 4000", 1,
       "4096 is above the limit of 4000"},
      {"--in " + WithMacIterations(file, 4096) + " --passin pass:pw --noenc", 1, "bad password or damaged file"},
      {"--in " + file + " --passin pass:pw --noenc --max-iter 0", 2, "--max-iter"},
      {"--in " + file + " --passin pass:pw --noenc --legacy", 2, "--legacy goes with --export"},
      {"--in " + file + " --passin pass:pw --passout pass:x --noenc", 2, "--passout"},
      {"--export --in " + F().ca + " --inkey " + F().key + " --passout pass:x", 1, "matches the private key"},
      {"--export --in " + F().cert + " --passout pass:x", 2, "--export needs --inkey"},
      {"--export --in " + F().cert + " --inkey " + F().key + " --passout pass:x --macalg md5", 2, "--macalg"},
      {"--in " + file + " --noenc", 2, "give --passin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(out);
    const CliRun run = RunQz("pkcs12 " + c.args + " --out " + out, "");
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("pass:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Ten million iterations would take a minute; the refusal comes before any derivation.
TEST(CliPkcs12, TenMillionIterationsAreRefusedFast) {
  QZ_NEED_OPENSSL();
  const std::string file = WithMacIterations(OpenSSLExport("", "tenmillion.p12"), 10'000'000);
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = RunQz("pkcs12 --in " + file + " --passin pass:pw --noenc --out /dev/null");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("10000000"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--max-iter"), std::string::npos) << run.err;
}

// The tool's peak resident memory running `args`, through tests/tools/peak_rss. What it holds
// is measured: the sanitizer's quarantine, which keeps every block freed, is turned off, since
// with it the peak is the sum of all that was ever allocated.
long PeakKiB(const std::string& args) {
  int status = -1;
  const std::string err =
      Shell("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" '" + std::string(QZ_PEAK_RSS_PATH) +
                "' '" + QZ_CLI_PATH + "' " + args + " 2>&1 >/dev/null",
            &status);
  EXPECT_EQ(status, 0) << err;
  const size_t at = err.rfind("peak_rss_kib=");
  return at == std::string::npos ? 0 : std::stol(err.substr(at + 13));
}

// 2 MB of a hundred certificates of 20 kB each: opening it costs a small multiple of its size
// beside opening a small file (the file, the decrypted safe, the bags' values, the output
// buffer), not a copy of the rest per bag.
TEST(CliPkcs12, AHundredCertificatesOpenInMemoryASmallMultipleOfTheFile) {
  QZ_NEED_OPENSSL();
  const std::string big = Temp("big.pem"), chain = Temp("chain.pem"), file = Temp("big.p12"), small = Temp("small.p12");
  int status = -1;
  Shell("openssl req -x509 -key '" + F().key + "' -subj /CN=Big -days 2 -addext 'nsComment=" + std::string(20000, 'C') +
            "' -out '" + big + "' 2>/dev/null",
        &status);
  ASSERT_EQ(status, 0);
  std::string copies;
  for (int i = 0; i < 99; ++i) copies += ReadFile(big);
  WriteFile(chain, copies);
  ASSERT_EQ(RunQz("pkcs12 --export --inkey " + F().key + " --in " + big + " --certfile " + chain +
                  " --passout pass:pw --out " + file)
                .status,
            0);
  ASSERT_EQ(
      RunQz("pkcs12 --export --inkey " + F().key + " --in " + F().cert + " --passout pass:pw --out " + small).status,
      0);
  const long size = static_cast<long>(std::filesystem::file_size(file) / 1024);
  ASSERT_GT(size, 2000);
  const long base = PeakKiB("pkcs12 --in " + small + " --passin pass:pw --noenc");
  const long peak = PeakKiB("pkcs12 --in " + file + " --passin pass:pw --noenc");
  std::cout << "[  MEASURE ] " << size << " KiB file: peak " << peak << " KiB, a small file " << base << " KiB\n";
  EXPECT_LT(peak - base, 5 * size);
}

}  // namespace
