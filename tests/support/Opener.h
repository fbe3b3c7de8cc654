// Captures what the framework's shell open hands to the desktop's opener: the opener is replaced
// by a shell that writes its last argument to a file, so a test sees the exact address built.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qz::test {

class OpenerCapture {
 public:
  OpenerCapture();
  ~OpenerCapture();
  OpenerCapture(const OpenerCapture&) = delete;
  OpenerCapture& operator=(const OpenerCapture&) = delete;

  // Runs `open` and returns the address the opener received, or "<not opened>" when it was not
  // started within a few seconds.
  std::string Opened(const std::function<void()>& open);

 private:
  std::vector<std::string> saved_;
  std::string out_;
};

}  // namespace qz::test
