// The tool's output never reports a failed write as success and never destroys data: writes to
// a full device, a closed or broken standard output, a file-size limit, an interrupt, and
// reading and writing the same file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/Cli.h"

namespace qz {
namespace {

using test::CliRun;
using test::ReadFile;
using test::WriteFile;

// Runs a shell script in which "$QZ" is the tool; the script redirects as it needs. The
// script's standard error is captured.
CliRun Sh(const std::string& script) {
  const std::string file = test::CliTemp("qz_cli_io_", "script"), err = test::CliTemp("qz_cli_io_", "err");
  WriteFile(file, script);
  const std::string cmd = std::string("QZ='") + QZ_CLI_PATH + "' sh '" + file + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(err);
  std::remove(file.c_str());
  std::remove(err.c_str());
  return r;
}

class CliIO : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "qz_cli_io_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    WriteFile(Path("in.txt"), "attack at dawn!!");
    WriteFile(Path("in.b64"), "YXR0YWNrIGF0IGRhd24hIQ==\n");
    WriteFile(Path("in.hex"), "61 74 74 61 63 6B\n");
    WriteFile(Path("in.pem"), "-----BEGIN DATA-----\nYXR0YWNr\n-----END DATA-----\n");
  }
  void TearDown() override {
    for (const std::string& name : Entries()) ::unlink(Path(name).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      ::closedir(d);
    }
    return names;
  }
  // Every file whose name starts with "." is a temporary one the tool left behind.
  bool NoTemporaries() const {
    for (const std::string& n : Entries())
      if (n[0] == '.') return false;
    return true;
  }
  std::string dir_;
};

const char kKey[] = "--cipher des --key 0123456789ABCDEF --iv 0011223344556677";

// Each command that writes to standard output, with an input that makes it write.
std::vector<std::string> WritingCommands() {
  return {std::string("enc -e ") + kKey + " --in \"$D/in.txt\"",
          // clang-format off
          "base64 decode \"$D/in.b64\"",
          "base64 encode \"$D/in.txt\"",
          "hex decode \"$D/in.hex\"",
          "hex encode \"$D/in.txt\"",
          "pem decode \"$D/in.pem\"",
          "pem encode --label DATA \"$D/in.txt\"",
          "dgst --sha1 \"$D/in.txt\"",
          "prime --bits 64",
          "rand --bits 64",
          "--version",
          // clang-format on
          "enc --help"};
}

TEST_F(CliIO, AFullDeviceOrAClosedOutputIsAFailureWithTheReason) {
  for (const std::string& command : WritingCommands()) {
    SCOPED_TRACE(command);
    const std::string d = "D='" + dir_ + "'; ";
    CliRun full = Sh(d + "\"$QZ\" " + command + " >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    CliRun closed = Sh(d + "\"$QZ\" " + command + " >&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("Bad file descriptor"), std::string::npos) << closed.err;
  }
  // A reader that goes away: a broken pipe is reported, not a silent death by SIGPIPE.
  CliRun pipe = Sh("head -c 300000 /dev/zero | \"$QZ\" base64 encode | true; exit 0");
  EXPECT_EQ(pipe.status, 0);
  WriteFile(Path("zeros"), std::string(3000000, '\0'));
  CliRun status = Sh("s=$( { { \"$QZ\" base64 encode '" + Path("zeros") +
                     "'; echo $? >&3; } | head -c 1 >/dev/null; } 3>&1 ); exit $s");
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.err.find("Broken pipe"), std::string::npos) << status.err;
}

TEST_F(CliIO, AFailedFileWriteLeavesTheTargetUnchanged) {
  const std::string target = Path("target"), big = Path("big");
  WriteFile(target, "the old content");
  WriteFile(big, std::string(200000, 'x'));
  const std::string limit = "ulimit -f 16; ";  // 16 blocks of 512 bytes: far less than the input
  struct Case {
    std::string command;
  } const cases[] = {{std::string("enc -e ") + kKey + " --mode cfb --in '" + big + "' --out '" + target + "'"},
                     {"base64 encode '" + big + "' --out '" + target + "'"},
                     {"dgst --md5 '" + big + "' --out /dev/full"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CliRun r = Sh(limit + "\"$QZ\" " + c.command);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.find("File too large") != std::string::npos ||
                r.err.find("No space left on device") != std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(target), "the old content");
    EXPECT_TRUE(NoTemporaries());
  }
}

TEST_F(CliIO, InPlaceUseReadsTheOldFileAndReplacesIt) {
  const std::string f = Path("data");
  const std::string plain = "in place: " + std::string(100000, 'p') + " end";
  WriteFile(f, plain);
  const std::string key = std::string(kKey) + " --mode cbc --keep-tail";
  EXPECT_EQ(Sh("\"$QZ\" enc -e " + key + " --in '" + f + "' --out '" + f + "'").status, 0);
  EXPECT_EQ(ReadFile(f).size(), plain.size());
  EXPECT_NE(ReadFile(f), plain);
  EXPECT_EQ(Sh("\"$QZ\" enc -d " + key + " --in=" + f + " --out=" + f).status, 0);
  EXPECT_EQ(ReadFile(f), plain);
  EXPECT_EQ(Sh("\"$QZ\" base64 encode --in '" + f + "' --out '" + f + "'").status, 0);
  EXPECT_EQ(Sh("\"$QZ\" base64 decode --in '" + f + "' --out '" + f + "'").status, 0);
  EXPECT_EQ(ReadFile(f), plain);
  EXPECT_TRUE(NoTemporaries());
}

// Stopped while its input still arrives, the tool removes the temporary file, leaves the target
// as it was, and exits with 128 + the signal.
TEST_F(CliIO, AnInterruptLeavesTheTargetUnchanged) {
  const std::string target = Path("target");
  for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig);
    WriteFile(target, "the old content");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      ::signal(SIGINT, SIG_DFL);
      ::execl(QZ_CLI_PATH, "qz", "enc", "-e", "--cipher", "des", "--key", "0123456789ABCDEF", "--mode", "ecb", "--out",
              target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    const std::string chunk(65536, 'q');
    ASSERT_EQ(::write(fds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    // Wait until the output's temporary file exists: the tool is then under way.
    bool started = false;
    for (int i = 0; i < 1000 && !started; ++i) {
      started = !NoTemporaries();
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[1]);
    if (sig == SIGKILL) {
      // Nothing can clean up after SIGKILL: what it leaves must be its owner's alone.
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(ReadFile(target), "the old content");
      for (const std::string& n : Entries()) {
        if (n[0] != '.') continue;
        struct stat st {};
        ASSERT_EQ(::stat(Path(n).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << n;
        ::unlink(Path(n).c_str());
      }
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_EQ(ReadFile(target), "the old content");
    EXPECT_TRUE(NoTemporaries());
  }
}

TEST_F(CliIO, FilesWrittenKeepTheirModeAndKeyFilesAreTheOwners) {
  const std::string out = Path("out"), keys = Path("keys");
  WriteFile(out, "x");
  ::chmod(out.c_str(), 0604);
  WriteFile(keys, "x");
  ::chmod(keys.c_str(), 0644);
  EXPECT_EQ(Sh("\"$QZ\" base64 encode --out '" + out + "' '" + Path("in.txt") + "'").status, 0);
  EXPECT_EQ(Sh("\"$QZ\" keygen --cipher des --out '" + keys + "'").status, 0);
  struct stat st {};
  ::stat(out.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ::stat(keys.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(out), "YXR0YWNrIGF0IGRhd24hIQ==\n");
}

// Plaintext that decryption writes to a new file is its owner's only; an existing file keeps its
// mode, and what encryption writes gets the umask's mode, as any new file.
TEST_F(CliIO, DecryptedOutputIsPrivateWhenNew) {
  const std::string enc =
      "enc -e --cipher des --pbkdf2 --pass pw --in '" + Path("in.txt") + "' --out '" + Path("ct") + "'";
  const std::string dec = "enc -d --cipher des --pbkdf2 --pass pw --in '" + Path("ct") + "' --out ";
  ASSERT_EQ(Sh("umask 022 && \"$QZ\" " + enc).status, 0);
  WriteFile(Path("old"), "x");
  ::chmod(Path("old").c_str(), 0640);
  EXPECT_EQ(Sh("umask 022 && \"$QZ\" " + dec + "'" + Path("new") + "'").status, 0);
  EXPECT_EQ(Sh("umask 022 && \"$QZ\" " + dec + "'" + Path("old") + "'").status, 0);
  EXPECT_EQ(Sh("umask 022 && \"$QZ\" rsa genkey --bits 512 --out '" + Path("key") + "'").status, 0);
  EXPECT_EQ(
      Sh("\"$QZ\" rsa encrypt --key '" + Path("key") + "' --in '" + Path("in.txt") + "' --out '" + Path("rct") + "'")
          .status,
      0);
  EXPECT_EQ(Sh("umask 022 && \"$QZ\" rsa decrypt --key '" + Path("key") + "' --in '" + Path("rct") + "' --out '" +
               Path("rnew") + "'")
                .status,
            0);
  const auto mode = [&](const char* name) {
    struct stat st {};
    ::stat(Path(name).c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode("ct"), 0644u);
  EXPECT_EQ(mode("new"), 0600u);
  EXPECT_EQ(mode("old"), 0640u);
  EXPECT_EQ(mode("rnew"), 0600u);
  EXPECT_EQ(ReadFile(Path("new")), "attack at dawn!!");
  EXPECT_EQ(ReadFile(Path("rnew")), "attack at dawn!!");
}

}  // namespace
}  // namespace qz
