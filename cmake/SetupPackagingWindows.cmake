# What a vendor publishes for Windows: one ZIP, Setup-<version>-win32.zip, with Setup.exe
# (its catalogues inside) and a short LEESMIJ.txt in Dutch, with Windows' line ends.
# `cpack` in the Windows build folder makes it.
set(CPACK_PACKAGE_NAME "Setup")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "ZIP")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_PACKAGE_FILE_NAME "Setup-${PROJECT_VERSION}-win32")
else()
  set(CPACK_PACKAGE_FILE_NAME "Setup-${PROJECT_VERSION}-win64")
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)
# Notepad before Windows 10 1809 shows a file with bare line feeds as one long line.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/LEESMIJ.txt"
               "${PROJECT_BINARY_DIR}/package/LEESMIJ.txt" @ONLY NEWLINE_STYLE CRLF)
install(FILES "${PROJECT_BINARY_DIR}/package/LEESMIJ.txt" DESTINATION .)
include(CPack)
