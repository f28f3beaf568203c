// The fixed-size window on small screens: shrunk until it fits the screen's free area,
// never below one screen pixel per designed pixel.
#include "platform/qt/WindowScale_posix.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(WindowScale, ShrinksToFitDownToOnePixelPerDesignedPixel) {
  const QSize window(543, 432);  // the design with a frame
  const struct {
    QSize available;
    double ratio;
    double scale;
  } table[] = {
      {{1920, 1050}, 1.0, 1.0},        // fits
      {{1920, 1050}, 2.0, 1.0},        // fits at twice the size
      {{512, 284}, 2.0, 284.0 / 432},  // 1024x600 less a panel, at 2: as large as fits
      {{512, 284}, 1.25, 0.8},         // would go below 1x: stops there
      {{400, 300}, 1.0, 1.0},          // already 1x: nothing smaller
      {{1000, 300}, 2.0, 300.0 / 432}, {{0, 0}, 2.0, 1.0},  // no screen known
  };
  for (const auto& row : table)
    EXPECT_DOUBLE_EQ(FittingScale(window, row.available, row.ratio), row.scale)
        << row.available.width() << "x" << row.available.height() << " at " << row.ratio;
}

}  // namespace
}  // namespace setup
