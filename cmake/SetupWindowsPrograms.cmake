# Small Windows programs, cross-compiled with mingw-w64 at build time: the demo's
# stand-in for the ordering program and the test program that reads back what Setup
# wrote through Windows' own APIs under Wine.
# They are built for the processor of the Windows build (SETUP_WINDOWS_TRIPLE, from its
# toolchain file), and 64-bit in the Linux build, whose Wine is wine64.
if(NOT SETUP_WINDOWS_TRIPLE)
  set(SETUP_WINDOWS_TRIPLE x86_64-w64-mingw32)
endif()
find_program(SETUP_MINGW_CC ${SETUP_WINDOWS_TRIPLE}-gcc REQUIRED)
find_program(SETUP_MINGW_WINDRES ${SETUP_WINDOWS_TRIPLE}-windres REQUIRED)
# 32-bit Windows programs: the demo's 32-bit build and the probe that asks whether Wine
# starts such programs.
find_program(SETUP_MINGW32_CC i686-w64-mingw32-gcc REQUIRED)
find_program(SETUP_MINGW32_WINDRES i686-w64-mingw32-windres REQUIRED)

# setup_add_windows_program(target OUTPUT file.exe SOURCES ... [DEFINES ...] [LIBS ...]
#                           [FLAGS ...] [RESOURCES file.rc] [DEPENDS ...] [I386]):
# a console program, for the build's Windows processor unless I386; sources and the resource script are relative to
# the current source folder; DEPENDS names what the resource script includes.
function(setup_add_windows_program target)
  cmake_parse_arguments(ARG "I386" "OUTPUT;RESOURCES" "SOURCES;DEFINES;LIBS;FLAGS;DEPENDS" ${ARGN})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  endforeach()
  list(TRANSFORM ARG_DEFINES PREPEND "-D")
  list(TRANSFORM ARG_LIBS PREPEND "-l")
  set(cc "${SETUP_MINGW_CC}")
  set(windres "${SETUP_MINGW_WINDRES}")
  if(ARG_I386)
    set(cc "${SETUP_MINGW32_CC}")
    set(windres "${SETUP_MINGW32_WINDRES}")
  endif()
  get_filename_component(folder "${ARG_OUTPUT}" DIRECTORY)
  set(objects "")
  set(compile_resources "")
  if(ARG_RESOURCES)
    set(script "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_RESOURCES}")
    set(objects "${CMAKE_CURRENT_BINARY_DIR}/${target}.res.o")
    set(compile_resources COMMAND "${windres}" -I "${CMAKE_CURRENT_BINARY_DIR}" -i "${script}"
                                  -o "${objects}")
    list(APPEND ARG_DEPENDS "${script}")
  endif()
  add_custom_command(OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    ${compile_resources}
    COMMAND "${cc}" -std=c11 -O2 -Wall -Wextra -Werror -mconsole -static-libgcc -s
            ${ARG_FLAGS} ${ARG_DEFINES} -o "${ARG_OUTPUT}" ${sources} ${objects} ${ARG_LIBS}
    DEPENDS ${sources} ${ARG_DEPENDS}
    COMMENT "Cross-compiling ${target} for Windows"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()
