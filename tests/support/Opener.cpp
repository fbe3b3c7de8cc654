#include "support/Opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "framework/Application.h"

namespace qz::test {

OpenerCapture::OpenerCapture()
    : saved_(ShellOpener()), out_(testing::TempDir() + "qz_open_" + std::to_string(::getpid())) {
  // Written under another name and moved, so a half-written file is never read.
  SetShellOpener({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out_});
}

OpenerCapture::~OpenerCapture() {
  SetShellOpener(saved_);
  std::remove(out_.c_str());
}

std::string OpenerCapture::Opened(const std::function<void()>& open) {
  std::remove(out_.c_str());
  open();
  // The opener is started detached, so its result is awaited here.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(out_, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "<not opened>";
}

}  // namespace qz::test
