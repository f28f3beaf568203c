#The running wineserver 's side of the registry, beside the hive files' own reader.
if(NOT WIN32)
  target_sources(setup_registry PRIVATE "${CMAKE_CURRENT_LIST_DIR}/WineServer.cpp")
endif()
