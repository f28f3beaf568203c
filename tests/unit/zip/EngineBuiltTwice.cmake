# Builds the engine module twice from the same sources, in two build folders of different
# paths, and fails unless both modules are the same bytes: the digest that Setup holds must
# not depend on when or where the engine was built.
#   cmake -DSOURCE=<tree> -DSCRATCH=<folder> -DGENERATOR=<name> -DBUILD_TYPE=<type>
#         [-DTOOLCHAIN=<file>] -P EngineBuiltTwice.cmake
set(options -G "${GENERATOR}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}")
if(TOOLCHAIN)
  list(APPEND options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
set(digests "")
foreach(folder "one" "the-second-one")
  set(build "${SCRATCH}/${folder}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" ${options}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "Configuring ${build} failed:\n${output}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target setup_engine -j 4
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "Building the engine in ${build} failed:\n${output}")
  endif()
  file(SHA256 "${build}/engine/DelZip179.dll" digest)
  list(APPEND digests "${digest}")
endforeach()
list(GET digests 0 first)
list(GET digests 1 second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "The engine built twice differs: ${first} in ${SCRATCH}/one, "
                      "${second} in ${SCRATCH}/the-second-one (compare them with cmp -l)")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "The engine built twice is the same: ${first}")
