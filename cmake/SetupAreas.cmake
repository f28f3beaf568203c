# Helpers for the rooms of the source tree.
#
# Each library sees only the rooms it may use: its include base is a folder of its own in
# the build tree holding links to its room and to the rooms it declares (includes still
# read "platform/base/Exception.h"), so an include of a room outside its layer fails to
# compile. The layer rules themselves are checked once every library is known.

set(SETUP_CORE_PARTS "" CACHE INTERNAL "")
set_property(GLOBAL PROPERTY SETUP_LIBRARIES "")

# setup_room_includes(target PUBLIC|PRIVATE room...): gives the target an include base
# holding links to those rooms only (paths relative to the source root).
function(setup_room_includes target scope)
  set(base "${PROJECT_BINARY_DIR}/rooms/${target}")
  file(REMOVE_RECURSE "${base}")
  foreach(room IN LISTS ARGN)
    get_filename_component(parent "${base}/${room}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${room}" "${base}/${room}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${base}")
endfunction()

# setup_library(name SOURCES ... [LINK ...] [LINK_PRIVATE ...] [ROOMS ...]
#               [LINUX_SOURCES ...] [WINDOWS_SOURCES ...] [LINUX_LINK ...] [WINDOWS_LINK ...]):
# a static library of the core in the room of the current folder. LINK: libraries its
# headers use (their rooms reach its users too); LINK_PRIVATE: libraries only its sources
# use; ROOMS: further rooms (or single headers) whose headers alone it uses. The
# LINUX_ and WINDOWS_ lists hold each platform's realisation (Foo_posix.cpp, Foo_win.cpp)
# and the system libraries only its sources use.
function(setup_library name)
  cmake_parse_arguments(ARG "" ""
    "SOURCES;LINK;LINK_PRIVATE;ROOMS;LINUX_SOURCES;WINDOWS_SOURCES;LINUX_LINK;WINDOWS_LINK" ${ARGN})
  if(WIN32)
    list(APPEND ARG_SOURCES ${ARG_WINDOWS_SOURCES})
    list(APPEND ARG_LINK_PRIVATE ${ARG_WINDOWS_LINK})
  else()
    list(APPEND ARG_SOURCES ${ARG_LINUX_SOURCES})
    list(APPEND ARG_LINK_PRIVATE ${ARG_LINUX_LINK})
  endif()
  file(RELATIVE_PATH room "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} STATIC ${ARG_SOURCES})
  setup_room_includes(${name} PUBLIC ${room} ${ARG_ROOMS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_LINK_PRIVATE})
  setup_warnings(${name})
  set_target_properties(${name} PROPERTIES
    SETUP_ROOM "${room}" SETUP_LINK "${ARG_LINK}" SETUP_LINK_PRIVATE "${ARG_LINK_PRIVATE}"
    SETUP_ROOMS "${ARG_ROOMS}")
  set_property(GLOBAL APPEND PROPERTY SETUP_LIBRARIES ${name})
  set(SETUP_CORE_PARTS ${SETUP_CORE_PARTS} ${name} CACHE INTERNAL "")
endfunction()

# The rooms a room may use, as a pattern over room paths; its own room always. The zip
# component speaks the engine module's C interface, shares its header-only file handle and
# translates from its list of message forms, so those three headers come with it.
function(_setup_allowed_rooms room out)
  set(platform "platform/.*|engine/(DelZipEngine|Descriptor|EngineMessages)\\.h")
  if(room STREQUAL "app")
    set(allowed ".*")
  elseif(room STREQUAL "install")
    set(allowed "wizard|transfer|shelllink|${platform}")
  elseif(room STREQUAL "wizard")
    # The wizard decides over the abstract view: no Qt, no installation steps.
    set(allowed "platform/(base|view|log)")
  elseif(room STREQUAL "platform/base")
    set(allowed "")
  elseif(room MATCHES "^(transfer|shelllink|platform/.*)$")
    set(allowed "${platform}")
  elseif(room STREQUAL "engine")
    set(allowed "platform/(base|gettext)")
  else()
    message(FATAL_ERROR "${room} is no room of the house")
  endif()
  set(${out} "^(${room}|${allowed})$" PARENT_SCOPE)
endfunction()

# The rooms whose headers a library's users see: its own and those of the libraries its
# headers use, all the way down. With its private links too, the rooms its sources see.
function(_setup_visible_rooms name out)
  get_target_property(room ${name} SETUP_ROOM)
  get_target_property(rooms ${name} SETUP_ROOMS)
  get_target_property(links ${name} SETUP_LINK)
  if(ARGN STREQUAL "WITH_PRIVATE")
    get_target_property(private ${name} SETUP_LINK_PRIVATE)
    list(APPEND links ${private})
  endif()
  get_property(libraries GLOBAL PROPERTY SETUP_LIBRARIES)
  set(seen ${room} ${rooms})
  foreach(link IN LISTS links)
    if(link IN_LIST libraries)
      _setup_visible_rooms(${link} below)
      list(APPEND seen ${below})
    elseif(link MATCHES "^Qt6::")
      list(APPEND seen Qt)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Refuses a library that sees a room outside its layer, or Qt outside the Qt view, the
# Qt translator and the program; called once every room has been added.
function(setup_check_layers)
  get_property(libraries GLOBAL PROPERTY SETUP_LIBRARIES)
  foreach(name IN LISTS libraries)
    get_target_property(room ${name} SETUP_ROOM)
    _setup_allowed_rooms(${room} allowed)
    if(room MATCHES "^(app|platform/qt|platform/qtgettext)$")
      string(APPEND allowed "|^Qt$")
    endif()
    _setup_visible_rooms(${name} seen WITH_PRIVATE)
    foreach(other IN LISTS seen)
      if(NOT other MATCHES "${allowed}")
        message(FATAL_ERROR "${name} (${room}) may not use ${other}")
      endif()
    endforeach()
  endforeach()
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
