# What every target of the Windows build shares: the Windows version it is written for,
# wide-character Win32 calls, the C++ runtime linked in (Setup.exe needs no DLL beside
# it), and the image hardening that Windows' loader applies to a program that asks.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                        _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000000)
add_link_options(-static -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)

# Boost.Asio and Beast are header-only: the host's headers serve the target too. They get
# a folder of their own, so that no other host header can take the place of the target's.
set(_boost_view "${PROJECT_BINARY_DIR}/windows-include")
file(MAKE_DIRECTORY "${_boost_view}")
if(NOT EXISTS "/usr/include/boost/version.hpp")
  message(FATAL_ERROR "The Boost headers are missing: install libboost1.81-dev")
endif()
file(CREATE_LINK "/usr/include/boost" "${_boost_view}/boost" SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_boost_view}"
  INTERFACE_COMPILE_DEFINITIONS "BOOST_ASIO_NO_DEPRECATED"
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")

# Test programs, and their discovery at build time, run under Wine in the build's own
# prefix.
set(SETUP_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${PROJECT_SOURCE_DIR}/tests/windows/run-under-wine.sh;${SETUP_WINE_PREFIX}")
