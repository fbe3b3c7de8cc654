// Worked examples for each command's help, kept apart from the commands so that every command's
// help ends with the same "examples:" section.
#pragma once

#include <string>

namespace qz::cli {

// The examples of the command NAME, as lines of text ending in a newline; "" for a command
// that has none (the tests require one for every command).
const char* CommandExamples(const std::string& name);

}  // namespace qz::cli
