/*
 * Builds one icon from the embedded PNG resources, one file for each listed square size.
 */
#include "platform/qt/WindowIcon_posix.h"

namespace setup {

QIcon SetupIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/korvane-setup/%1x%1/apps/korvane-setup.png").arg(size),
                 QSize(size, size));
  return icon;
}

}  // namespace setup
