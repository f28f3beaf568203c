# One helper registers every test executable, GUI tests included, so that they all run
# offscreen and find the fixtures and peers the same way.
find_package(GTest REQUIRED)
include(GoogleTest)

set(SETUP_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures")

# setup_add_test(name SOURCES ... [LINK ...] [LABELS ...] [TIMEOUT s] [PROPERTIES ...]):
# PROPERTIES are further test properties of every test found, e.g. FIXTURES_REQUIRED.
function(setup_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINK;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    SETUP_FIXTURES_DIR="${SETUP_FIXTURES_DIR}"
    SETUP_BINARY_DIR="${PROJECT_BINARY_DIR}"
    SETUP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  setup_warnings(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # An empty LABELS value would swallow the name of the next property.
  if(ARG_LABELS)
    list(APPEND ARG_PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()

# setup_add_fuzzer(name SOURCES ... CORPUS dir [SECONDS n]): a libFuzzer target built
# with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and run over its seed
# corpus for a bounded time as one test. Sources are relative to the source root.
function(setup_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES" ${ARGN})
  if(NOT SETUP_BUILD_FUZZERS)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 30)
  endif()
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env "SETUP_GENERATED_DIR=${PROJECT_BINARY_DIR}/generated"
            "${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzzer.sh" ${name} ${ARG_SECONDS}
            "${ARG_CORPUS}" "${CMAKE_CURRENT_BINARY_DIR}" ${ARG_SOURCES}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
