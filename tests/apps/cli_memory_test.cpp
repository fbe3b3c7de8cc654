// The tool streams: inputs far larger than the memory bound go through dgst, enc and the coding
// commands with the tool's peak resident memory (wait4, through tests/tools/peak_rss) below
// 64 MiB. The sanitized build of the tool is measured as it is: its shadow memory and
// quarantine count too, and it still stays far below the bound. The input is made on
// the fly and written through a pipe, never stored; the output is read back through a pipe and
// checked against OpenSSL over the same bytes, so the streamed result is also the right one.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"

namespace {

constexpr long kBoundKiB = 64 * 1024;
constexpr uint64_t kMiB = 1 << 20;

// SHA-1 over whatever passes, with OpenSSL.
class Sha1 {
 public:
  Sha1() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha1(), nullptr); }
  ~Sha1() { EVP_MD_CTX_free(ctx_); }
  void Update(const void* p, size_t n) { EVP_DigestUpdate(ctx_, p, n); }
  std::string Hex() {
    unsigned char d[20];
    EVP_DigestFinal_ex(ctx_, d, nullptr);
    return qz::BytesToHexStr(d, 20);
  }

 private:
  EVP_MD_CTX* ctx_;
};

struct Streamed {
  int status = -1;
  long peakKiB = 0;
  uint64_t outBytes = 0;
  std::string outSha1;  // of what the tool wrote
  std::string outHead;  // its first bytes
  std::string err;
};

// Runs `argv` (a program and its arguments), feeding `total` bytes that `make(block, index)` fills a MiB at a
// time; `seen` receives every input block as it is written.
Streamed RunProgram(const std::vector<std::string>& argv, uint64_t total,
                    const std::function<void(std::string&, uint64_t)>& make,
                    const std::function<void(const std::string&)>& seen = {}) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> v;
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    execv(v[0], v.data());
    _exit(127);
  }
  close(in[0]), close(out[1]), close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::string block(kMiB, '\0');
    for (uint64_t i = 0, left = total; left != 0; ++i) {
      make(block, i);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kMiB));
      if (seen) seen(n == block.size() ? block : block.substr(0, n));
      for (size_t at = 0; at < n;) {
        const ssize_t w = write(in[1], block.data() + at, n - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {  // the tool stopped reading: its status tells why
          close(in[1]);
          return;
        }
        at += static_cast<size_t>(w);
      }
      left -= n;
    }
    close(in[1]);
  });
  Streamed r;
  Sha1 outHash;
  std::string buf(kMiB, '\0');
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open = 2; open != 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(f.fd, buf.data(), buf.size());
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else if (f.fd == out[0]) {
        outHash.Update(buf.data(), static_cast<size_t>(n));
        if (r.outHead.size() < 64) r.outHead += buf.substr(0, std::min<size_t>(64 - r.outHead.size(), n));
        r.outBytes += static_cast<uint64_t>(n);
      } else {
        r.err.append(buf.data(), static_cast<size_t>(n));
      }
    }
  }
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The helpers' lines (one per tool run), taken out of what the tools wrote to standard error.
  bool found = false;
  for (size_t at; (at = r.err.find("peak_rss_kib=")) != std::string::npos;) {
    const size_t end = r.err.find('\n', at);
    r.peakKiB = std::max(r.peakKiB, std::stol(r.err.substr(at + 13)));
    r.err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    found = true;
  }
  EXPECT_TRUE(found) << r.err;
  r.outSha1 = outHash.Hex();
  return r;
}

// The tool with `args`, measured by the helper.
Streamed RunStreaming(const std::vector<std::string>& args, uint64_t total,
                      const std::function<void(std::string&, uint64_t)>& make,
                      const std::function<void(const std::string&)>& seen = {}) {
  std::vector<std::string> argv{QZ_PEAK_RSS_PATH, QZ_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, total, make, seen);
}

// Bytes that differ from block to block, cheaply: one random MiB, with the block's index
// stamped into every 4 KiB of it, so no two blocks and no two of the tool's pieces are alike.
void Noise(std::string& block, uint64_t index) {
  static const std::string base = [] {
    std::string b(kMiB, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < b.size(); i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(b.data() + i, &x, 8);
    }
    return b;
  }();
  block.assign(base, 0, block.size());
  for (size_t at = 0; at + 16 <= block.size(); at += 4096) {
    const uint64_t stamp[2] = {index, at};
    std::memcpy(block.data() + at, stamp, 16);
  }
}

TEST(CliMemory, DgstOfOneGiB) {
  Sha1 expected;
  const Streamed r = RunStreaming({"dgst", "--sha1"}, 1024 * kMiB, Noise,
                                  [&](const std::string& b) { expected.Update(b.data(), b.size()); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outHead, expected.Hex() + "  -\n");
  EXPECT_LT(r.peakKiB, kBoundKiB);
}

// Base64 and hex at 128 MiB of input: twice the bound, so a tool that held its input or its
// output (up to three times larger) whole could not stay under it. Encoding is checked by its
// length (its text by the coders' own tests); decoding is fed text made of the noise, a MiB of
// text at a time, and must give back exactly that noise.
TEST(CliMemory, CodingOf128MiB) {
  constexpr uint64_t kSize = 128 * kMiB;
  for (const std::string cmd : {"base64", "hex"}) {
    SCOPED_TRACE(cmd);
    const Streamed enc = RunStreaming({cmd, "encode"}, kSize, Noise);
    EXPECT_EQ(enc.status, 0) << enc.err;
    EXPECT_LT(enc.peakKiB, kBoundKiB);
    EXPECT_EQ(enc.outBytes, cmd == "hex" ? kSize * 3 : (kSize + 2) / 3 * 4 + 1);

    // A MiB of text stands for 3/4 MiB (Base64, no padding inside) or 1/2 MiB (hex) of noise.
    const size_t raw = cmd == "hex" ? kMiB / 2 : kMiB / 4 * 3;
    Sha1 expected;
    const Streamed dec = RunStreaming({cmd, "decode"}, kSize, [&](std::string& block, uint64_t i) {
      std::string bytes(raw, '\0');
      Noise(bytes, i);
      expected.Update(bytes.data(), bytes.size());
      if (cmd == "hex") {
        block = qz::BytesToHexStr(bytes.data(), static_cast<int32_t>(bytes.size()));
      } else {
        uint32_t produced;
        qz::Base64Encode(bytes.data(), static_cast<uint32_t>(raw), block.data(), kMiB, produced);
      }
    });
    EXPECT_EQ(dec.status, 0) << dec.err;
    EXPECT_LT(dec.peakKiB, kBoundKiB);
    EXPECT_EQ(dec.outBytes, kSize / kMiB * raw);
    EXPECT_EQ(dec.outSha1, expected.Hex());
  }
}

// 1 GiB through enc and back in a pipe, each run of the tool under the bound. RC4 keeps the
// sanitized build to seconds; the block modes follow at a quarter of the size.
TEST(CliMemory, EncOfOneGiB) {
  const std::string qz = std::string("'") + QZ_PEAK_RSS_PATH + "' '" + QZ_CLI_PATH + "' enc";
  const std::string args = " --cipher rc4 --key 00112233445566778899AABBCCDDEEFF";
  Sha1 expected;
  const Streamed r = RunProgram({"/bin/sh", "-c", qz + " -e" + args + " | " + qz + " -d" + args}, 1024 * kMiB, Noise,
                                [&](const std::string& b) { expected.Update(b.data(), b.size()); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outBytes, 1024 * kMiB);
  EXPECT_EQ(r.outSha1, expected.Hex());
  EXPECT_LT(r.peakKiB, kBoundKiB);
}

// A block mode with its register carried from piece to piece, at 128 MiB (twice the bound):
// encrypting and decrypting in a pipe gives the input back, each run under the bound. (IDEA in
// CBC: the fastest block cipher of the sanitized build; the pieces' equality with the one-shot
// form in every mode is the library's tests'.)
TEST(CliMemory, BlockModeOf128MiB) {
  const std::string qz = std::string("'") + QZ_PEAK_RSS_PATH + "' '" + QZ_CLI_PATH + "' enc";
  const std::string args = " --cipher idea --key 00112233445566778899AABBCCDDEEFF --iv 0123456789ABCDEF --mode cbc";
  Sha1 expected;
  const Streamed r = RunProgram({"/bin/sh", "-c", qz + " -e" + args + " | " + qz + " -d" + args}, 128 * kMiB, Noise,
                                [&](const std::string& b) { expected.Update(b.data(), b.size()); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outSha1, expected.Hex());
  EXPECT_LT(r.peakKiB, kBoundKiB);
}

// 32 MiB of DER made of tiny elements (16 Mi NULLs in one SEQUENCE), which a tree would hold at
// some fifty bytes per input byte: der dump lists them as it reads, under the bound; the readers
// that build a tree (der dump --tree, x509 show) refuse the element count with the parser's
// error, within a ceiling that their copies of the whole input set (x509 show holds it as bytes
// and twice as hex: some 200 MiB here, and 2 GiB before the tree was bounded; the tree display
// about 130 MiB).
TEST(CliMemory, DerOfTinyElements) {
  constexpr uint64_t kSize = 32 * kMiB;
  const auto make = [](std::string& block, uint64_t i) {
    for (size_t at = 0; at < block.size(); at += 2) block[at] = '\x05', block[at + 1] = '\0';
    if (i == 0) block.replace(0, 6, std::string("\x30\x84\x01\xFF\xFF\xFA", 6));  // the rest is content
  };
  const Streamed dump = RunStreaming({"der", "dump"}, kSize, make);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_LT(dump.peakKiB, kBoundKiB);
  EXPECT_EQ(dump.outHead.substr(0, 46), "      0: d=0   hl=6 l=33554426 cons: SEQUENCE\n");
  EXPECT_GT(dump.outBytes, (kSize / 2) * 40);  // a line for every NULL
  for (const std::vector<std::string>& args : {std::vector<std::string>{"der", "dump", "--tree"}, {"x509", "show"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Streamed r = RunStreaming(args, kSize, make);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("More than 65536 elements: too many for a tree"), std::string::npos) << r.err;
    EXPECT_LT(r.peakKiB, (args[0] == "x509" ? 8 : 4) * kBoundKiB);
  }
}

}  // namespace
