// PEM blocks as people have them: certificate bundles, the output of other tools with text
// around the blocks, files with several blocks one after the other.
#pragma once

#include <string>
#include <vector>

namespace qz::cli {

struct PemBlock {
  std::string label;  // "CERTIFICATE"
  std::string bytes;  // the decoded body
  size_t line = 0;    // of the BEGIN line, from 1
};

// The PEM blocks of a text (RFC 7468): each starts at a line "-----BEGIN LABEL-----" and ends at
// the line "-----END LABEL-----" (the label compared without regard to letter case; spaces at
// the line ends and CR LF line ends allowed); text outside the blocks is skipped. Only the first
// block unless `all`. Raises EConvertError naming `source` and the line for a block that has no
// END line, ends with another label, carries header lines (an encrypted key) or whose body is
// not Base64. No block at all gives an empty list.
std::vector<PemBlock> FindPemBlocks(const std::string& text, const std::string& source, bool all);

}  // namespace qz::cli
