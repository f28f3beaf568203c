# What every target of the Windows build shares: the Windows version it is written for
# (Windows 7 SP1: a function of a later Windows is looked up at run time, so that the
# loader never refuses the program for a missing entry point), wide-character Win32
# calls, the C++ runtime linked in (Setup.exe needs no DLL beside it), and the image
# hardening that Windows' loader applies to a program that asks. A 32-bit image may use
# the whole 4 GiB that 64-bit Windows gives it.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                        _WIN32_WINNT=0x0601 WINVER=0x0601 NTDDI_VERSION=0x06010000)
add_link_options(-static -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_link_options(-Wl,--large-address-aware)
else()
  add_link_options(-Wl,--high-entropy-va)
endif()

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
