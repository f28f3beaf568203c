# The three settings the build compiles into the program, checked before anything else
# is configured: a wrong value would otherwise only show at a customer's workstation.
# The password is never echoed, not even in part: messages give only its length.

set(SETUP_DOWNLOAD_BASE_URL "http://127.0.0.1:8642/catalogus/korvane/" CACHE STRING
    "Folder of the download server that offers the engine and the archives (ends in /)")
set(SETUP_ARCHIVE_PASSWORD "korvane " CACHE STRING
    "Password of the encrypted archive entries: seven lower-case letters and a blank")
set(SETUP_ARCHIVE_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the archive password (overrides SETUP_ARCHIVE_PASSWORD; keeps its trailing blank)")
set(SETUP_ENGINE_DIGEST "" CACHE STRING
    "SHA-256 (hex) of the extraction engine the server offers; empty: the engine of this build")

set(_setup_password_help
    "A command line drops the trailing blank of -DSETUP_ARCHIVE_PASSWORD=\"... \". Give the \
password in a file instead (-DSETUP_ARCHIVE_PASSWORD_FILE=<file>, the file holding the eight \
characters, a final line break allowed) or in an initial-cache file read with cmake -C \
(set(SETUP_ARCHIVE_PASSWORD \"... \" CACHE STRING \"\")); the README shows both.")

set(_setup_password_file_help
    "The file must hold the eight characters, the final blank included; one line break may follow.")

# setup_check_archive_password(<password> <where> <help>): fails unless the text is seven
# lower-case letters followed by one blank.
function(setup_check_archive_password password where help)
  string(LENGTH "${password}" length)
  if(NOT length EQUAL 8)
    message(FATAL_ERROR "The archive password from ${where} has ${length} characters; it must "
                        "have 8: seven lower-case letters and a blank at the end. ${help}")
  endif()
  if(NOT password MATCHES " $")
    message(FATAL_ERROR "The archive password from ${where} does not end in a blank; it must be "
                        "seven lower-case letters and a blank at the end. ${help}")
  endif()
  if(NOT password MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z] $")
    message(FATAL_ERROR "The archive password from ${where} must begin with seven lower-case "
                        "letters (a to z), with no blank, digit or other sign among them.")
  endif()
endfunction()

if(NOT SETUP_ARCHIVE_PASSWORD_FILE STREQUAL "")
  if(NOT EXISTS "${SETUP_ARCHIVE_PASSWORD_FILE}" OR IS_DIRECTORY "${SETUP_ARCHIVE_PASSWORD_FILE}")
    message(FATAL_ERROR "SETUP_ARCHIVE_PASSWORD_FILE names no readable file: "
                        "${SETUP_ARCHIVE_PASSWORD_FILE}")
  endif()
  # A few bytes more than a password can hold, so that a wrong file is refused without
  # reading all of it.
  file(READ "${SETUP_ARCHIVE_PASSWORD_FILE}" SETUP_ARCHIVE_PASSWORD_TEXT LIMIT 64)
  # Editors end a file with a line break; the blank before it is part of the password.
  string(REGEX REPLACE "\r?\n$" "" SETUP_ARCHIVE_PASSWORD_TEXT "${SETUP_ARCHIVE_PASSWORD_TEXT}")
  setup_check_archive_password("${SETUP_ARCHIVE_PASSWORD_TEXT}" "SETUP_ARCHIVE_PASSWORD_FILE"
                               "${_setup_password_file_help}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SETUP_ARCHIVE_PASSWORD_FILE}")
else()
  set(SETUP_ARCHIVE_PASSWORD_TEXT "${SETUP_ARCHIVE_PASSWORD}")
  setup_check_archive_password("${SETUP_ARCHIVE_PASSWORD_TEXT}" "SETUP_ARCHIVE_PASSWORD"
                               "${_setup_password_help}")
endif()

# The base URL is joined to a file name as it stands, so it must be a folder; it also
# lands in a C++ string literal, so only the characters a URL may hold are allowed.
set(_setup_url_chars "A-Za-z0-9._~%!$&'()*+,;=:@/-")
if(NOT SETUP_DOWNLOAD_BASE_URL MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://")
  message(FATAL_ERROR "SETUP_DOWNLOAD_BASE_URL must be an absolute http:// or https:// URL, "
                      "for example http://downloads.example.com/korvane/, not "
                      "'${SETUP_DOWNLOAD_BASE_URL}'.")
endif()
if(NOT SETUP_DOWNLOAD_BASE_URL MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[^/]+/")
  message(FATAL_ERROR "SETUP_DOWNLOAD_BASE_URL must name a host after the scheme: "
                      "'${SETUP_DOWNLOAD_BASE_URL}'.")
endif()
if(NOT SETUP_DOWNLOAD_BASE_URL MATCHES "/$")
  message(FATAL_ERROR "SETUP_DOWNLOAD_BASE_URL must end in \"/\": the file names are appended "
                      "to it as they stand. Write '${SETUP_DOWNLOAD_BASE_URL}/'.")
endif()
if(NOT SETUP_DOWNLOAD_BASE_URL MATCHES "^[${_setup_url_chars}]+$")
  message(FATAL_ERROR "SETUP_DOWNLOAD_BASE_URL holds a character a URL cannot hold as it "
                      "stands (a blank, quote, backslash, \"?\" or \"#\"); percent-encode it: "
                      "'${SETUP_DOWNLOAD_BASE_URL}'.")
endif()

if(NOT SETUP_ENGINE_DIGEST STREQUAL "" AND NOT SETUP_ENGINE_DIGEST MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "SETUP_ENGINE_DIGEST must be empty (the engine of this build) or the "
                      "SHA-256 of the engine in hexadecimal digits, as sha256sum prints it, not "
                      "'${SETUP_ENGINE_DIGEST}'.")
endif()
string(LENGTH "${SETUP_ENGINE_DIGEST}" _setup_digest_length)
if(NOT _setup_digest_length EQUAL 0 AND NOT _setup_digest_length EQUAL 64)
  message(FATAL_ERROR "SETUP_ENGINE_DIGEST has ${_setup_digest_length} hexadecimal digits; a "
                      "SHA-256 has 64 (as sha256sum prints it). Leave it empty for the engine "
                      "this build makes.")
endif()
