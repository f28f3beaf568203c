/*
 * Works out how far to shrink the designed window, frame included, so that it fits the primary
 * screen's free area, but never below one device pixel per design pixel.
 */
#include "platform/qt/WindowScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace setup {
namespace {

// What a window manager adds around the client area: a title bar and thin borders.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 40;

}  // namespace

double FittingScale(QSize window, QSize available, double devicePixelRatio) {
  if (window.isEmpty() || available.isEmpty() || devicePixelRatio <= 1.0) return 1.0;
  const double fit = std::min(static_cast<double>(available.width()) / window.width(),
                              static_cast<double>(available.height()) / window.height());
  if (fit >= 1.0) return 1.0;
  // Example: at a ratio of 2 with a fit of 0.4, the result is 0.5, the 1× floor.
  return std::max(fit, 1.0 / devicePixelRatio);
}

double FittingScaleOnPrimaryScreen(QSize designed) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1.0;
  return FittingScale(designed + QSize(kFrameWidth, kFrameHeight),
                      screen->availableGeometry().size(), screen->devicePixelRatio());
}

}  // namespace setup
