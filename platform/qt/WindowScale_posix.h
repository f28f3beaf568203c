// Fitting the fixed-size window on a small screen: at the desktop's scale the window may
// be larger than the screen's free area, with its buttons out of reach. Qt applies its
// scale factor when the application starts, so the fitting factor is worked out first.
#pragma once

#include <QSize>

namespace setup {

// The factor (at most 1) by which the window of size window (device-independent pixels,
// its frame included) must shrink to fit available at the screen's devicePixelRatio;
// it never takes the window below one device pixel per design pixel (1×).
double FittingScale(QSize window, QSize available, double devicePixelRatio);

// The factor for the designed window on the primary screen of the running application,
// with room for a title bar and borders.
double FittingScaleOnPrimaryScreen(QSize designed);

}  // namespace setup
