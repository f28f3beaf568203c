# Not built for Windows yet.
if(WIN32)
  return()
endif()
setup_library(setup_getfile SOURCES GetFile.cpp LINK setup_http setup_files setup_base)
