# cmake -DSOURCE=<source root> -DSCRATCH=<empty folder> -DGENERATOR=<generator> -P ConfigureChecks.cmake
# Configures scratch builds with wrong build settings and checks that each is refused
# with a message that says how to fix it; then gives the password through a file and
# through an initial-cache file and checks that its trailing blank reaches the program.
# The test password never appears in what configure prints.
cmake_minimum_required(VERSION 3.25)

set(password "qzxjkvw ")
set(password_letters "qzxjkvw")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
  message(STATUS "FAIL: ${text}")
endmacro()

# configure(<name> <result var> <output var> <args>...)
function(configure name result_var output_var)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${SCRATCH}/${name}" -G "${GENERATOR}"
            -DSETUP_BUILD_TESTS=OFF ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# Each refusal: a name, the message it must give (a regular expression over the output
# with line breaks made blanks), then the arguments.
set(refusals
  "password-blank-dropped|has 7 characters.*SETUP_ARCHIVE_PASSWORD_FILE.*cmake -C|-DSETUP_ARCHIVE_PASSWORD=${password}"
  "password-no-blank|does not end in a blank|-DSETUP_ARCHIVE_PASSWORD=${password_letters}x"
  "password-upper-case|seven lower-case letters|-DSETUP_ARCHIVE_PASSWORD=QZXJKVW@BLANK@"
  "password-file-missing|SETUP_ARCHIVE_PASSWORD_FILE names no readable file|-DSETUP_ARCHIVE_PASSWORD_FILE=${SCRATCH}/none"
  "password-file-stripped|from SETUP_ARCHIVE_PASSWORD_FILE has 7 characters.*final blank included|-DSETUP_ARCHIVE_PASSWORD_FILE=${SCRATCH}/stripped.txt"
  "url-relative|absolute http:// or https:// URL|-DSETUP_DOWNLOAD_BASE_URL=downloads.example.com/korvane/"
  "url-ftp|absolute http:// or https:// URL|-DSETUP_DOWNLOAD_BASE_URL=ftp://downloads.example.com/korvane/"
  "url-no-host|must name a host|-DSETUP_DOWNLOAD_BASE_URL=http:///korvane/"
  "url-no-slash|must end in \"/\".*Write 'http://downloads.example.com/korvane/'|-DSETUP_DOWNLOAD_BASE_URL=http://downloads.example.com/korvane"
  "url-quote|percent-encode|-DSETUP_DOWNLOAD_BASE_URL=http://example.com/a\"b/"
  "url-query|percent-encode|-DSETUP_DOWNLOAD_BASE_URL=http://example.com/get?f=/"
  "digest-short|has 63 hexadecimal digits. a SHA-256 has 64|-DSETUP_ENGINE_DIGEST=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"
  "digest-not-hex|must be empty.*hexadecimal digits|-DSETUP_ENGINE_DIGEST=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg"
)
file(WRITE "${SCRATCH}/stripped.txt" "${password_letters}\n")

foreach(row IN LISTS refusals)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 argument)
  string(REPLACE "@BLANK@" " " argument "${argument}")
  configure(${name} result output "${argument}")
  string(REPLACE "\n" " " flat "${output}")
  if(result EQUAL 0)
    fail("${name}: configure accepted it")
  elseif(NOT flat MATCHES "${expected}")
    fail("${name}: no message matching '${expected}' in:\n${output}")
  endif()
  if(output MATCHES "${password_letters}")
    fail("${name}: the password appears in the configure output")
  endif()
endforeach()

# The password through a file written by an editor (final line break), and through an
# initial-cache file: both keep the blank, and neither prints it.
file(WRITE "${SCRATCH}/password.txt" "${password}\n")
file(WRITE "${SCRATCH}/settings.cmake" "set(SETUP_ARCHIVE_PASSWORD \"${password}\" CACHE STRING \"\")\n")
set(accepted
  "password-file|-DSETUP_ARCHIVE_PASSWORD_FILE=${SCRATCH}/password.txt"
  "initial-cache|-C${SCRATCH}/settings.cmake"
)
foreach(row IN LISTS accepted)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 argument)
  configure(${name} result output "${argument}")
  if(NOT result EQUAL 0)
    fail("${name}: configure refused it:\n${output}")
    continue()
  endif()
  if(output MATCHES "${password_letters}")
    fail("${name}: the password appears in the configure output")
  endif()
  file(READ "${SCRATCH}/${name}/generated/BuildSettings.h" header)
  if(NOT header MATCHES "kArchivePassword\\[\\] = \"${password}\";")
    fail("${name}: the generated header does not hold the password with its blank")
  endif()
endforeach()
# Given as a file, the password stays out of the cache.
file(READ "${SCRATCH}/password-file/CMakeCache.txt" cache)
if(cache MATCHES "${password_letters}")
  fail("password-file: the password was written into CMakeCache.txt")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  list(LENGTH failures count)
  message(FATAL_ERROR "${count} configure check(s) failed")
endif()
