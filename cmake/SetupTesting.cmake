# One helper registers every test executable, GUI tests included, so that they all run
# offscreen and find the fixtures and peers the same way.
if(WIN32)
  # GoogleTest built for the target from Debian's sources.
  set(SETUP_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS "${SETUP_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest's sources are missing: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${SETUP_GOOGLETEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Its own build names the targets GTest::gtest and so on, as Debian's package does.
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every test carries one of the labels unit, gui, e2e or fuzz, so that a run can pick
# its kind (ctest -L unit).
set(SETUP_TEST_LABELS unit gui e2e fuzz)

# setup_add_test(name SOURCES ... [LINK ...] [LABELS ...] [TIMEOUT s] [PROPERTIES ...]):
# PROPERTIES are further test properties of every test found, e.g. FIXTURES_REQUIRED.
# LABELS defaults to the kind of the folder below tests/ (unit, gui, e2e).
function(setup_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINK;LABELS;PROPERTIES" ${ARGN})
  if(NOT ARG_LABELS)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX MATCH "^[^/]+" ARG_LABELS "${folder}")
  endif()
  setup_check_test_labels(${name} ${ARG_LABELS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    SETUP_BINARY_DIR="${PROJECT_BINARY_DIR}"
    SETUP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  setup_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  list(APPEND ARG_PROPERTIES LABELS "${ARG_LABELS}")
  # Test names come from the case names or, for cases without one, their index: printed
  # values are cut at the first blank and repeat.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# setup_check_test_labels(test label...): refuses a test without one of the kinds.
function(setup_check_test_labels test)
  foreach(label IN LISTS ARGN)
    if(label IN_LIST SETUP_TEST_LABELS)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${test} needs one of the labels ${SETUP_TEST_LABELS}, not '${ARGN}'")
endfunction()

# setup_add_fuzzer(name SOURCES ... [SECONDS n]): a libFuzzer target built with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer on) that replays its merged corpus,
# tests/fuzz/corpus/<name>, and fuzzes on from it for a few seconds, as one test.
# Sources are relative to the source root. SETUP_FUZZ_MERGE=1 in the environment makes
# the test fuzz for SETUP_FUZZ_SECONDS and merge what it found into the corpus instead.
function(setup_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES" ${ARGN})
  if(NOT SETUP_BUILD_FUZZERS)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  set(corpus "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "fuzzer ${name} has no corpus in ${corpus}")
  endif()
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env "SETUP_GENERATED_DIR=${PROJECT_BINARY_DIR}/generated"
            "${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzzer.sh" ${name} ${ARG_SECONDS}
            "${corpus}" "${CMAKE_CURRENT_BINARY_DIR}" ${ARG_SOURCES}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
