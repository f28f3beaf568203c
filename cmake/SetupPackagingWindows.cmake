# What a vendor publishes for Windows: one ZIP, Setup-<version>-win64.zip, with Setup.exe,
# its catalogues (locale\<code>\LC_MESSAGES\default.mo) and a short LEESMIJ.txt in Dutch.
# `cpack` in the Windows build folder makes it.
set(CPACK_PACKAGE_NAME "Setup")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_FILE_NAME "Setup-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/LEESMIJ.txt" DESTINATION .)
include(CPack)
