#include "platform/qt/WindowScale_posix.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "platform/view/WindowFit.h"

namespace setup {
namespace {

// What a window manager adds around the client area: a title bar and thin borders.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 40;

}  // namespace

double FittingScale(QSize window, QSize available, double devicePixelRatio) {
  return FittingScale(window.width(), window.height(), available.width(), available.height(),
                      devicePixelRatio);
}

double FittingScaleOnPrimaryScreen(QSize designed) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1.0;
  return FittingScale(designed + QSize(kFrameWidth, kFrameHeight),
                      screen->availableGeometry().size(), screen->devicePixelRatio());
}

}  // namespace setup
