/*
 * Returns the shrink factor for a window too large for the free area of its screen.
 */
#include "platform/view/WindowFit.h"

#include <algorithm>

namespace setup {

double FittingScale(int windowWidth, int windowHeight, int availableWidth, int availableHeight,
                    double pixelRatio) {
  if (windowWidth <= 0 || windowHeight <= 0 || availableWidth <= 0 || availableHeight <= 0 ||
      pixelRatio <= 1.0)
    return 1.0;
  const double fit = std::min(static_cast<double>(availableWidth) / windowWidth,
                              static_cast<double>(availableHeight) / windowHeight);
  if (fit >= 1.0) return 1.0;
  // E.g. 1000x800 into 900x600 gives fit 0.75; at ratio 2 the floor of 0.5 lets 0.75 stand, but at
  // ratio 1.25 the floor of 0.8 wins.
  return std::max(fit, 1.0 / pixelRatio);
}

}  // namespace setup
