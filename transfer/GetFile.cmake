# Not built for Windows yet: it builds, but with it the install room would, which waits
# for the Windows wiring of Setup.exe.
if(WIN32)
  return()
endif()
setup_library(setup_getfile SOURCES GetFile.cpp LINK setup_http setup_files setup_base)
