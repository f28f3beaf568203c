# cmake -DSOURCE=<source root> -DSCRATCH=<empty folder> -DGENERATOR=<generator> -P LayerChecks.cmake
# Configures copies of this tree, each with one include that breaks the layers, and checks
# that configure refuses each with a message naming both rooms: the wizard including an
# installation step, and the base services including the HTTP client.
cmake_minimum_required(VERSION 3.25)

set(failures "")
# Each break: a name, the file that gets the include, the include, and the message.
set(breaks
  "wizard-install|wizard/ufrmMain.cpp|install/InstallSteps.h|wizard/ufrmMain.cpp \\(room wizard\\) includes install/InstallSteps.h \\(room install\\): wizard may not use install"
  "base-http|platform/base/SysUtils.h|platform/http/IdHTTP.h|platform/base/SysUtils.h \\(room platform/base\\) includes platform/http/IdHTTP.h \\(room platform/http\\)"
)
foreach(row IN LISTS breaks)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 include)
  list(GET fields 3 expected)
  set(tree "${SCRATCH}/${name}/source")
  file(REMOVE_RECURSE "${SCRATCH}/${name}")
  file(MAKE_DIRECTORY "${tree}")
  file(GLOB top RELATIVE "${SOURCE}" "${SOURCE}/*")
  list(REMOVE_ITEM top build .git)
  foreach(entry IN LISTS top)
    file(COPY "${SOURCE}/${entry}" DESTINATION "${tree}")
  endforeach()
  file(READ "${tree}/${file}" text)
  file(WRITE "${tree}/${file}" "#include \"${include}\"\n${text}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${tree}" -B "${SCRATCH}/${name}/build" -G "${GENERATOR}"
            -DSETUP_BUILD_TESTS=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
  if(result EQUAL 0)
    list(APPEND failures "${name}: configure accepted the include")
  elseif(NOT flat MATCHES "${expected}")
    list(APPEND failures "${name}: no message matching '${expected}' in:\n${out}${err}")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  foreach(failure IN LISTS failures)
    message(STATUS "FAIL: ${failure}")
  endforeach()
  message(FATAL_ERROR "layer checks failed")
endif()
