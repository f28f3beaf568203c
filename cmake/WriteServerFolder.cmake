# Puts the engine module into the server folder of the build with its SHA-256 beside it,
# in sha256sum's form: what a vendor copies to the download server, and the digest that
# SETUP_ENGINE_DIGEST names.
# Usage: cmake -DENGINE=<DelZip179.dll> -DFOLDER=<server folder> -P WriteServerFolder.cmake
get_filename_component(_name "${ENGINE}" NAME)
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY_FILE "${ENGINE}" "${FOLDER}/${_name}" ONLY_IF_DIFFERENT)
file(SHA256 "${FOLDER}/${_name}" _digest)
file(WRITE "${FOLDER}/${_name}.sha256" "${_digest}  ${_name}\n")
