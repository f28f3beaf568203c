// The program's own icon, in the sizes desktops ask for, built into the program.
#pragma once

#include <QIcon>

namespace setup {

QIcon SetupIcon();

}  // namespace setup
