# Packages of the program: a .tar.gz of the installed tree and a Debian package with its
# run-time dependencies. `cpack` in a build folder makes both. The Windows build makes
# a ZIP instead.
if(WIN32)
  include(SetupPackagingWindows)
  return()
endif()

set(CPACK_PACKAGE_NAME "korvane-setup")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane support <support@korvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "setup wizard for the Korvane ordering program under Wine")
# The extended description under dpkg's one-line summary; cpack indents its lines and
# marks the blank one as dpkg wants.
set(CPACK_PACKAGE_DESCRIPTION [[
Korvane Setup installs the Korvane ordering program, a Windows program that
runs under Wine, on this computer. Its wizard, in Dutch or French, downloads
the program from the vendor's server (directly or through a proxy), unpacks
it on a drive of the Wine prefix, optionally installs an empty data set,
records the language and data folder in SETUP.INI, and puts a shortcut to
the program on the desktop.

When there is no Wine prefix yet, it offers to let Wine make one.]])
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
# The libraries Setup links are found by dpkg-shlibdeps. Two needs it cannot see: the
# downloaded extraction engine links libzip when Setup loads it, and Qt draws its window
# through a platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libzip4, qt6-qpa-plugins")
# The installed ordering program runs under Wine; the window's designed font comes
# with Wine's fonts, and a Wayland session draws Qt windows through qt6-wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, fonts-wine, qt6-wayland")

# What a distribution wants beside the program: a menu entry with the wizard's icon, a
# manual page, the copyright and the changelog (both compressed as dpkg expects).
set(_packaging "${PROJECT_SOURCE_DIR}/packaging")
install(FILES "${_packaging}/korvane-setup.desktop" DESTINATION share/applications)
# Software centres list the program by its AppStream metainfo.
install(FILES "${_packaging}/korvane-setup.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${_packaging}/icons/hicolor" DESTINATION share/icons)
install(FILES "${_packaging}/icons/korvane-setup.svg" DESTINATION share/icons/hicolor/scalable/apps)
set(_compressed "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${_compressed}")
foreach(_file korvane-setup.1 changelog)
  add_custom_command(OUTPUT "${_compressed}/${_file}.gz"
    COMMAND gzip -9nc "${_packaging}/${_file}" > "${_compressed}/${_file}.gz"
    DEPENDS "${_packaging}/${_file}" VERBATIM)
endforeach()
add_custom_target(packaging_files ALL
  DEPENDS "${_compressed}/korvane-setup.1.gz" "${_compressed}/changelog.gz")
install(FILES "${_compressed}/korvane-setup.1.gz" DESTINATION share/man/man1)
install(FILES "${_packaging}/copyright" "${_compressed}/changelog.gz"
        DESTINATION share/doc/korvane-setup)

include(CPack)
