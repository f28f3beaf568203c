// The window's fonts: Tahoma at the pixel sizes of the design. Where the system has no
// Tahoma, the metric-compatible one that Wine ships is registered so that texts fit
// their boxes as designed.
#pragma once

#include <QFont>

namespace setup {

// Registers Wine's Tahoma with the application when the system has none; safe to call
// more than once.
void RegisterWindowFonts();

QFont WindowFont();   // Tahoma, 11 pixels
QFont HeadingFont();  // Tahoma bold, 13 pixels: strokes really heavier than the body's

}  // namespace setup
