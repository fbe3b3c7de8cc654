// Pictures of the designer's windows, for documentation and checks without a display.
#pragma once

#include <string>

class QWidget;

namespace qz {

// Shows the widget, lets it lay itself out, and writes it to a PNG file with a caption bar
// drawn above it (an offscreen platform has no window frames). Raises on a write error.
void SaveScreenshot(QWidget& Widget, const std::string& FileName);

}  // namespace qz
