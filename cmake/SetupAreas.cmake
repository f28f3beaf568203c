# Helpers for the rooms of the source tree.
#
# Every target includes from one root, the source tree ("platform/base/Exception.h"). The
# layers are kept at configure time, once every library is known: a library may link
# only libraries of the rooms its layer allows, and each include in its sources and
# headers must name a room that its links (or its declared ROOMS) let it see. A break of
# either rule stops configure with a message that names both rooms.

set(SETUP_CORE_PARTS "" CACHE INTERNAL "")
set_property(GLOBAL PROPERTY SETUP_LIBRARIES "")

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
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_LINK_PRIVATE})
  setup_warnings(${name})
  setup_room(${name} ROOMS ${ARG_ROOMS})
  set_target_properties(${name} PROPERTIES SETUP_LINK "${ARG_LINK}"
                                           SETUP_LINK_PRIVATE "${ARG_LINK_PRIVATE}")
  set(SETUP_CORE_PARTS ${SETUP_CORE_PARTS} ${name} CACHE INTERNAL "")
endfunction()

# setup_room(target [ROOMS ...]): puts a target that is no core library (the engine
# module) under the layer check as a part of the room of the current folder; ROOMS as
# for setup_library.
function(setup_room name)
  cmake_parse_arguments(ARG "" "" "ROOMS" ${ARGN})
  file(RELATIVE_PATH room "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES SETUP_ROOM "${room}" SETUP_ROOMS "${ARG_ROOMS}"
                                           SETUP_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
                                           SETUP_LINK "" SETUP_LINK_PRIVATE "")
  set_property(GLOBAL APPEND PROPERTY SETUP_LIBRARIES ${name})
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

# The room an include names: the longest room of the house its path starts with, or the
# single header a library declared; empty for a file of no room (a generated header, a
# library's own).
function(_setup_room_of include rooms out)
  set(best "")
  foreach(room IN LISTS rooms)
    string(LENGTH "${room}" length)
    string(LENGTH "${best}" best_length)
    if((include STREQUAL room OR include MATCHES "^${room}/") AND length GREATER best_length)
      set(best "${room}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The files of a library that its users and its sources read: the sources this build
# compiles, and the room's headers but those of the other platform.
function(_setup_scanned_files name out)
  get_target_property(dir ${name} SETUP_DIR)
  get_target_property(sources ${name} SOURCES)
  if(WIN32)
    set(other "_posix\\.h$")
  else()
    set(other "_win\\.h$")
  endif()
  file(GLOB headers "${dir}/*.h")
  list(FILTER headers EXCLUDE REGEX "${other}")
  set(files ${headers})
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(c|cpp|h)$")
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${dir}/${source}")
      endif()
      if(EXISTS "${source}")
        list(APPEND files "${source}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Refuses a library that links or includes a room outside its layer, or Qt outside the
# Qt view, the Qt translator and the program; called once every room has been added.
function(setup_check_layers)
  get_property(libraries GLOBAL PROPERTY SETUP_LIBRARIES)
  set(house app engine)
  foreach(name IN LISTS libraries)
    get_target_property(room ${name} SETUP_ROOM)
    list(APPEND house ${room})
  endforeach()
  list(REMOVE_DUPLICATES house)
  foreach(name IN LISTS libraries)
    get_target_property(room ${name} SETUP_ROOM)
    get_target_property(declared ${name} SETUP_ROOMS)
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
    _setup_scanned_files(${name} files)
    foreach(file IN LISTS files)
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" include "${line}")
        _setup_room_of("${include}" "${house};${declared}" target_room)
        if(target_room STREQUAL "" OR target_room IN_LIST seen)
          continue()
        endif()
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
        if(target_room MATCHES "${allowed}")
          message(FATAL_ERROR "${shown} (room ${room}) includes ${include} (room ${target_room}), "
                              "but ${name} does not link the library of ${target_room}")
        else()
          message(FATAL_ERROR "${shown} (room ${room}) includes ${include} (room ${target_room}): "
                              "${room} may not use ${target_room}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
