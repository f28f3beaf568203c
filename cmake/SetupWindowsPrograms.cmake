# Small Windows programs, cross-compiled with mingw-w64 at build time: the demo's
# stand-in for the ordering program and the test program that reads back what Setup
# wrote through Windows' own APIs under Wine.
find_program(SETUP_MINGW_CC x86_64-w64-mingw32-gcc REQUIRED)

# setup_add_windows_program(target OUTPUT file.exe SOURCES ... [DEFINES ...] [LIBS ...]
#                           [FLAGS ...]): a console program; sources are relative to the
# current source folder.
function(setup_add_windows_program target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;DEFINES;LIBS;FLAGS" ${ARGN})
  set(sources "")
  foreach(source IN LISTS ARG_SOURCES)
    list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  endforeach()
  list(TRANSFORM ARG_DEFINES PREPEND "-D")
  list(TRANSFORM ARG_LIBS PREPEND "-l")
  get_filename_component(folder "${ARG_OUTPUT}" DIRECTORY)
  add_custom_command(OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND "${SETUP_MINGW_CC}" -std=c11 -O2 -Wall -Wextra -Werror -mconsole -static-libgcc -s
            ${ARG_FLAGS} ${ARG_DEFINES} -o "${ARG_OUTPUT}" ${sources} ${ARG_LIBS}
    DEPENDS ${sources}
    COMMENT "Cross-compiling ${target} for Windows"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()
