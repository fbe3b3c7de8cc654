// Every test program keeps its temporary files in a directory of its own under the build tree
// (QZ_TEST_TMPDIR, one subdirectory per process), never in the system's temporary directory:
// the tests change nothing outside the checkout and its build, and two builds tested at once
// cannot meet in each other's files. Set before main, so that gtest's TempDir(), mkdtemp under
// it and the programs the tests start (TMPDIR) all land there; removed when the program ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string& Directory() {
  static std::string dir;
  return dir;
}

const bool kScratchDirectorySet = [] {
#ifdef QZ_TEST_TMPDIR
  const std::string root = QZ_TEST_TMPDIR;
  ::mkdir(root.c_str(), 0700);
  Directory() = root + "/" + std::to_string(::getpid());
  ::mkdir(Directory().c_str(), 0700);
  ::setenv("TEST_TMPDIR", Directory().c_str(), 1);
  ::setenv("TMPDIR", Directory().c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Directory(), ignored);
  });
#endif
  return true;
}();

}  // namespace
