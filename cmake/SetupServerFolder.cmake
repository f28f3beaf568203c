# The server folder of the build (server/ in the build folder): the engine module this
# build makes and its digest, after every link of the engine (and its signature, when
# the build signs).
if(TARGET setup_engine)
  set(SETUP_SERVER_FOLDER "${PROJECT_BINARY_DIR}/server")
  add_custom_command(OUTPUT "${SETUP_SERVER_FOLDER}/DelZip179.dll.sha256"
    COMMAND "${CMAKE_COMMAND}" "-DENGINE=$<TARGET_FILE:setup_engine>"
            "-DFOLDER=${SETUP_SERVER_FOLDER}" -P "${PROJECT_SOURCE_DIR}/cmake/WriteServerFolder.cmake"
    DEPENDS setup_engine "${PROJECT_SOURCE_DIR}/cmake/WriteServerFolder.cmake"
    COMMENT "Writing the engine and its digest into the server folder"
    VERBATIM)
  add_custom_target(server_folder ALL DEPENDS "${SETUP_SERVER_FOLDER}/DelZip179.dll.sha256")
endif()
