# Run at install time: writes payload.manifest into the installed program
# folder from the files there. In: QUORVEL_MANIFEST_DIR, QUORVEL_MANIFEST_ENTRIES
# (kind|mode|required|name, in copy order), QUORVEL_MANIFEST_VERSION,
# QUORVEL_MANIFEST_LISTED (its path without DESTDIR, for install_manifest.txt).
set(_text "# Quorvel payload manifest 1\n")
foreach(_entry ${QUORVEL_MANIFEST_ENTRIES})
  string(REPLACE "|" ";" _f "${_entry}")
  list(GET _f 0 _kind)
  list(GET _f 1 _mode)
  list(GET _f 2 _required)
  list(GET _f 3 _name)
  if(NOT EXISTS "${QUORVEL_MANIFEST_DIR}/${_name}")
    message(FATAL_ERROR "payload file missing: ${QUORVEL_MANIFEST_DIR}/${_name}")
  endif()
  file(SHA256 "${QUORVEL_MANIFEST_DIR}/${_name}" _sum)
  string(APPEND _text "${_kind}\t${_mode}\t${QUORVEL_MANIFEST_VERSION}\t${_sum}\t${_required}\t${_name}\n")
endforeach()
set(_manifest "${QUORVEL_MANIFEST_DIR}/payload.manifest")
message(STATUS "Installing: ${_manifest}")
file(WRITE "${_manifest}" "${_text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${QUORVEL_MANIFEST_LISTED}")
