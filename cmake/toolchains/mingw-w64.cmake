# Cross-building Setup.exe for Windows from Debian with its MinGW-w64 compilers, for the
# processor that the including toolchain file names in SETUP_WINDOWS_TRIPLE. The posix
# flavour of the compilers gives std::thread; the C++ runtime is linked in, so that
# Setup.exe needs no DLL beside it. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
# Windows 7 SP1, the oldest system the program is written for.
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${SETUP_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SETUP_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SETUP_WINDOWS_TRIPLE}-windres)

# Libraries and headers of the target only; programs (msgfmt, python3, wine) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SETUP_WINDOWS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine; Debian's wine script starts 32-bit programs with its
# 32-bit loader (wine32:i386) and 64-bit ones with wine64.
find_program(SETUP_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SETUP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${SETUP_WINE}")
endif()
