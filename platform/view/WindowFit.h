// Fitting the fixed-size window on a small screen: at the desktop's scale the window may
// be larger than the screen's free area, with its buttons out of reach; it is then shown
// smaller, never below one screen pixel per designed pixel.
#pragma once

namespace setup {

// The factor (at most 1) by which a window of windowWidth x windowHeight pixels, at the
// screen's pixelRatio (screen pixels per designed pixel), must shrink to fit an area of
// availableWidth x availableHeight in the same pixels; it never takes the window below
// one screen pixel per designed pixel. Without a known screen or window: 1.
double FittingScale(int windowWidth, int windowHeight, int availableWidth, int availableHeight,
                    double pixelRatio);

}  // namespace setup
