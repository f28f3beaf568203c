# Setup.exe for x64 Windows only (PE32+), a configure choice:
#   cmake --preset windows -B build/windows64 \
#         --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
# Its engine is then a 64-bit module too, with a digest of its own.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SETUP_WINDOWS_TRIPLE x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
