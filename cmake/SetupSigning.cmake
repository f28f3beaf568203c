# Authenticode signatures for the Windows build's programs and modules, when the vendor
# names a code-signing certificate (PKCS#12) at configure time. Its password comes from a
# file, never from the command line or the cache, and is read by osslsigncode alone.
set(SETUP_SIGN_PKCS12 "" CACHE FILEPATH "Code-signing certificate (PKCS#12) for Setup.exe and the engine; empty: unsigned")
set(SETUP_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the certificate's password")
set(SETUP_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server; empty: no timestamp")

if(SETUP_SIGN_PKCS12)
  find_program(SETUP_OSSLSIGNCODE osslsigncode REQUIRED)
  if(NOT EXISTS "${SETUP_SIGN_PKCS12}")
    message(FATAL_ERROR "SETUP_SIGN_PKCS12: no such file: ${SETUP_SIGN_PKCS12}")
  endif()
  if(NOT SETUP_SIGN_PASSWORD_FILE OR NOT EXISTS "${SETUP_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "SETUP_SIGN_PKCS12 needs SETUP_SIGN_PASSWORD_FILE: a file holding the "
                        "certificate's password (the password itself is never given to CMake)")
  endif()
endif()

# setup_sign(target): signs the target's file after every link, when signing is asked for
# (Windows build only). Call it in the folder that defines the target; whatever hashes
# the file afterwards (the engine's digest) sees the signed bytes.
function(setup_sign target)
  if(NOT WIN32 OR NOT SETUP_SIGN_PKCS12)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${PROJECT_SOURCE_DIR}/cmake/sign-authenticode.sh" "${SETUP_OSSLSIGNCODE}"
            "${SETUP_SIGN_PKCS12}" "${SETUP_SIGN_PASSWORD_FILE}" "${SETUP_SIGN_TIMESTAMP_URL}"
            "$<TARGET_FILE:${target}>"
    COMMENT "Signing $<TARGET_FILE_NAME:${target}> with Authenticode"
    VERBATIM)
endfunction()
