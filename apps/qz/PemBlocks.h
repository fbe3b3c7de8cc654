// PEM blocks as people have them (certificate bundles, text around the blocks), read by the
// library's reader (coding/QZPEM.h) under the tool's names.
#pragma once

#include <string>
#include <vector>

#include "coding/QZPEM.h"

namespace qz::cli {

using PemBlock = TPEMBlock;

// The blocks of a text; only the first unless `all`. Raises EPEMError (an EConvertError) naming
// `source` and the line for a block that cannot be read; no block gives an empty list.
inline std::vector<PemBlock> FindPemBlocks(const std::string& text, const std::string& source, bool all) {
  return ReadPEMBlocks(text, source, all);
}

}  // namespace qz::cli
