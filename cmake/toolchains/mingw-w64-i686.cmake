# Setup.exe for 32-bit x86 Windows (PE32), the build the vendor ships: it runs on x86 and
# x64 Windows and on both generations of Windows on ARM.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SETUP_WINDOWS_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
