# Setup.exe: one file with its manifest, icon and version inside, the C++ runtime linked
# in; beside it only its catalogues (locale\<code>\LC_MESSAGES\default.mo).
string(REPLACE "." ";" _version_parts "${PROJECT_VERSION}")
list(LENGTH _version_parts _count)
while(_count LESS 4)
  list(APPEND _version_parts 0)
  list(LENGTH _version_parts _count)
endwhile()
list(JOIN _version_parts "," SETUP_VERSION_COMMAS)
list(JOIN _version_parts "." SETUP_FILE_VERSION)

set(_resources "${CMAKE_CURRENT_BINARY_DIR}/resources")
set(SETUP_MANIFEST "${_resources}/Setup.manifest")
set(SETUP_ICON "${_resources}/Setup.ico")
configure_file(windows/Setup.manifest "${SETUP_MANIFEST}" @ONLY)
configure_file(windows/Setup.rc.in "${_resources}/Setup.rc" @ONLY)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_pngs "")
foreach(_size 16 24 32 48 64 256)
  list(APPEND _pngs "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/${_size}x${_size}/apps/korvane-setup.png")
endforeach()
add_custom_command(OUTPUT "${SETUP_ICON}"
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/windows/make-icon.py" "${SETUP_ICON}" ${_pngs}
  DEPENDS ${_pngs} "${CMAKE_CURRENT_SOURCE_DIR}/windows/make-icon.py"
  COMMENT "Packing the program's icon"
  VERBATIM)
set_source_files_properties("${_resources}/Setup.rc" PROPERTIES
  OBJECT_DEPENDS "${SETUP_ICON};${SETUP_MANIFEST}")

set(_design "")
if(NOT TARGET setup_wizard)
  # Until the wizard's room is built for Windows, its design table is compiled here.
  set(_design "${PROJECT_SOURCE_DIR}/wizard/FormDesign.cpp")
endif()
add_executable(Setup WIN32 Setup_win.cpp StartupShared.cpp ${_design} "${_resources}/Setup.rc")
target_link_libraries(Setup PRIVATE setup_win32 setup_gettext setup_log setup_view setup_base
                      $<TARGET_NAME_IF_EXISTS:setup_wizard>)
target_include_directories(Setup PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
# wWinMain: the wide-character entry.
target_link_options(Setup PRIVATE -municode)
setup_warnings(Setup)
set_target_properties(Setup PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
setup_sign(Setup)
install(TARGETS Setup RUNTIME DESTINATION .)
