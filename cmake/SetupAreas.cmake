# Helpers for the rooms of the source tree.

set(SETUP_CORE_PARTS "" CACHE INTERNAL "")

# setup_library(name SOURCES ... [LINK ...]): a static library of the core, with the
# source root as its include base (includes read "platform/base/Exception.h").
function(setup_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  setup_warnings(${name})
  set(SETUP_CORE_PARTS ${SETUP_CORE_PARTS} ${name} CACHE INTERNAL "")
endfunction()

# Includes every *.cmake fragment of the current folder and adds every direct
# sub-folder that has a CMakeLists.txt, each in name order, so that the pieces of one
# folder can be described side by side.
macro(setup_add_subdirectories)
  file(GLOB _setup_fragments "${CMAKE_CURRENT_SOURCE_DIR}/*.cmake")
  list(SORT _setup_fragments)
  foreach(_setup_fragment IN LISTS _setup_fragments)
    include("${_setup_fragment}")
  endforeach()
  _setup_add_children()
endmacro()

function(_setup_add_children)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
