// Files replaced whole: the target is the old file or the complete new one, never a part.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Streams.h"
#include "framework/SysUtils.h"
#include "support/Cli.h"
#include "symmetric/QZCryptoDES.h"

namespace qz {
namespace {

class AtomicFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "qz_atomic_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& name : Entries()) ::unlink((dir_ + "/" + name).c_str());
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
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::string dir_;
};

TEST_F(AtomicFile, CommitReplacesTheTargetAndLeavesNothingElse) {
  const std::string target = Path("out.bin");
  test::WriteFile(target, "old content");
  {
    TAtomicFileStream f(target);
    f.WriteString("new");
    EXPECT_EQ(test::ReadFile(target), "old content");  // untouched until the commit
    EXPECT_EQ(Entries().size(), 2u);
    f.Commit();
  }
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(AtomicFile, WithoutCommitTheTargetStaysAndTheTemporaryGoes) {
  const std::string target = Path("keep.txt");
  test::WriteFile(target, "precious");
  try {
    TAtomicFileStream f(target);
    f.WriteString("half of a new ");
    throw EWriteError("simulated failure");
  } catch (const EWriteError&) {
  }
  EXPECT_EQ(test::ReadFile(target), "precious");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});

  { TAtomicFileStream f(Path("new.txt")); }  // a new target never committed is not created
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(AtomicFile, ModesOfSecretAndOrdinaryFiles) {
  const mode_t mask = ::umask(022);
  const std::string existing = Path("existing"), fresh = Path("fresh"), secret = Path("secret");
  test::WriteFile(existing, "x");
  ::chmod(existing.c_str(), 0640);
  test::WriteFile(secret, "x");
  ::chmod(secret.c_str(), 0644);
  SaveStringToFile(existing, "y");
  SaveStringToFile(fresh, "y");
  SaveStringToFile(secret, "y", true);
  ::umask(mask);
  EXPECT_EQ(Mode(existing), 0640u);  // an existing file keeps its rights
  EXPECT_EQ(Mode(fresh), 0644u);     // a new one: 0666 less the umask
  EXPECT_EQ(Mode(secret), 0600u);    // a secret is the owner's only, whatever was there
}

TEST_F(AtomicFile, ASymbolicLinkIsFollowedAndKept) {
  const std::string real = Path("real"), link = Path("link");
  test::WriteFile(real, "old");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  SaveStringToFile(link, "new");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadFile(real), "new");
}

TEST_F(AtomicFile, FailuresNameThePathAndTheReason) {
  try {
    SaveStringToFile("/dev/full", "bytes");  // a device is written directly
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
  try {
    SaveStringToFile(Path("missing/dir/file"), "bytes");
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/dir/file"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SaveStringToFile(dir_, "bytes"), EFCreateError);  // a directory is not replaced
}

// A file-size limit makes the write fail half-way (as a full disk does): the target keeps its
// old content and no temporary file stays. Run in a child, since the limit is process-wide.
TEST_F(AtomicFile, AWriteOverTheFileSizeLimitLeavesTheTargetUnchanged) {
  const std::string target = Path("limited");
  test::WriteFile(target, "old content");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SaveStringToFile(target, std::string(100000, 'z'));
    } catch (const EWriteError& e) {
      const bool named = std::string(e.what()).find(target) != std::string::npos &&
                         std::string(e.what()).find("File too large") != std::string::npos;
      ::_exit(named ? 0 : 3);
    }
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadFile(target), "old content");
  EXPECT_EQ(Entries(), std::vector<std::string>{"limited"});
}

// The library's saves that replace files go through the atomic stream: in-place file
// encryption, and the key file, which becomes the owner's only also over a readable file.
TEST_F(AtomicFile, LibrarySavesReplaceWhole) {
  TQZ_DESCryptography des(nullptr);
  des.SetCipherQuant(1);
  des.SetKeyHexStr("0123456789ABCDEF");
  des.SetCipherMode(cmCFB);
  const std::string data = Path("data"), keys = Path("keys");
  test::WriteFile(data, "attack at dawn, bring tea");
  des.EncryptFile(data, data);
  EXPECT_NE(test::ReadFile(data), "attack at dawn, bring tea");
  des.DecryptFile(data, data);
  EXPECT_EQ(test::ReadFile(data), "attack at dawn, bring tea");

  test::WriteFile(keys, "");
  ::chmod(keys.c_str(), 0644);
  des.SaveKeysToFile(keys);
  EXPECT_EQ(Mode(keys), 0600u);
  EXPECT_EQ(Entries().size(), 2u);
}

}  // namespace
}  // namespace qz
