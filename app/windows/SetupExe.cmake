# Setup.exe: one file with its manifest, icon, version and translation catalogues inside,
# the C++ runtime linked in. A catalogue in locale\<code>\LC_MESSAGES\default.mo beside
# it still wins over the one inside.
string(REPLACE "." ";" _version_parts "${PROJECT_VERSION}")
list(LENGTH _version_parts _count)
while(_count LESS 4)
  list(APPEND _version_parts 0)
  list(LENGTH _version_parts _count)
endwhile()
list(JOIN _version_parts "," SETUP_VERSION_COMMAS)
list(JOIN _version_parts "." SETUP_FILE_VERSION)

# The manifest names the image's processor as Windows' side-by-side loader spells it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SETUP_MANIFEST_PROCESSOR x86)
else()
  set(SETUP_MANIFEST_PROCESSOR amd64)
endif()

set(_resources "${CMAKE_CURRENT_BINARY_DIR}/resources")
set(SETUP_MANIFEST "${_resources}/Setup.manifest")
set(SETUP_ICON "${_resources}/Setup.ico")
# Each catalogue as a resource of type CATALOGUE named after its language in capitals.
set(SETUP_CATALOGUE_RESOURCES "")
foreach(_language _catalogue IN ZIP_LISTS SETUP_LANGUAGES SETUP_CATALOGUES)
  string(TOUPPER "${_language}" _name)
  string(APPEND SETUP_CATALOGUE_RESOURCES "${_name} CATALOGUE \"${_catalogue}\"\n")
endforeach()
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

# setup_add_setup_program(<target> <settings folder>): the program as Setup.exe is made,
# with the BuildSettings.h of the given folder. The tests make one for another server.
function(setup_add_setup_program target settings)
  set(resources "${PROJECT_BINARY_DIR}/app/resources")
  set(app "${PROJECT_SOURCE_DIR}/app")
  add_executable(${target} WIN32 "${app}/Main_win.cpp" "${app}/SetupWindow.cpp"
                 "${app}/SetupWindow_win.cpp" "${app}/WindowLanguage.cpp"
                 "${app}/WindowLanguage_win.cpp" "${app}/RunLog.cpp" "${resources}/Setup.rc")
  set_source_files_properties("${resources}/Setup.rc" TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${resources}/Setup.ico;${resources}/Setup.manifest;${SETUP_CATALOGUES}")
  add_dependencies(${target} translations)
  target_link_libraries(${target} PRIVATE setup_install setup_wizard setup_win32 setup_gettext
                        setup_http setup_zip setup_shelllink setup_shelllinkobject
                        setup_engine_digest setup_log setup_view setup_base)
  target_include_directories(${target} PRIVATE "${settings}" "${PROJECT_SOURCE_DIR}"
                                               "${PROJECT_BINARY_DIR}/generated")
  # wmain: the wide-character entry.
  target_link_options(${target} PRIVATE -municode)
  setup_warnings(${target})
endfunction()

setup_add_setup_program(Setup "${PROJECT_BINARY_DIR}/generated")
set_target_properties(Setup PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
setup_sign(Setup)
install(TARGETS Setup RUNTIME DESTINATION .)
