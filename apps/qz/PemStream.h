// PEM blocks read as the text arrives, for inputs of any size in flat memory: the library's
// reader (coding/QZPEM.h) under the tool's name.
#pragma once

#include "coding/QZPEM.h"

namespace qz::cli {

using PemStreamReader = TPEMReader;

}  // namespace qz::cli
