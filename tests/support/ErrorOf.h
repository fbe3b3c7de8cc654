// What a call throws, for tests that compare error messages.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qz::test {

// The message of the exception `fn` throws, or "(no error)" when it throws none.
inline std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace qz::test
