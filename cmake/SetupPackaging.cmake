# Packages of the program: a .tar.gz of the installed tree and a Debian package with its
# run-time dependencies. `cpack` in a build folder makes both.

set(CPACK_PACKAGE_NAME "korvane-setup")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane support <support@korvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Setup wizard that installs the Korvane ordering program into a Wine prefix")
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
# The installed ordering program runs under Wine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")

include(CPack)
