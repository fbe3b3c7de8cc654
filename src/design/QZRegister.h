// The package's registration with the designer: the palette page, the About component editor
// and the property editors of the structured text properties.
#pragma once

#include <string>

namespace qz {

inline constexpr const char* kPalettePage = "QZVaultline";

// Makes the registration calls, in order. Runs its calls once, however often it is called.
void Register();

}  // namespace qz
