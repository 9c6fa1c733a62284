# Install rules: `cmake --install build --prefix PREFIX` (DESTDIR honoured)
# puts the program folder PREFIX/lib/quorvel (the program, the telephony
# library, the data files, the help pages, quorvel-setup and the payload
# manifest the setup copies from), PREFIX/bin/quorvel as a relative link into
# it, the menu entry and the icons.
set(QUORVEL_PROGRAM_DIR lib/quorvel)
set(_res ${PROJECT_SOURCE_DIR}/resources)

# The payload in copy order: kind|mode|required|name.
set(QUORVEL_PAYLOAD "data|0644|optional|QUORVEL.TXT" "data|0644|required|MODEMDAT.INI")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QUORVEL_PROGRAM_DIR} RENAME QUORVEL.TXT)
install(FILES ${_res}/MODEMDAT.INI DESTINATION ${QUORVEL_PROGRAM_DIR})
if(TARGET quorvel)
  install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_PROGRAM_DIR})
  list(APPEND QUORVEL_PAYLOAD "program|0755|required|quorvel")
endif()
if(IS_DIRECTORY ${_res}/help)
  install(DIRECTORY ${_res}/help DESTINATION ${QUORVEL_PROGRAM_DIR}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(GLOB_RECURSE _help RELATIVE ${_res} CONFIGURE_DEPENDS ${_res}/help/*)
  list(SORT _help)
  foreach(_page ${_help})
    list(APPEND QUORVEL_PAYLOAD "data|0644|optional|${_page}")
  endforeach()
endif()
if(TARGET quorvel-setup)
  install(TARGETS quorvel-setup RUNTIME DESTINATION ${QUORVEL_PROGRAM_DIR})
  list(APPEND QUORVEL_PAYLOAD "program|0755|required|quorvel-setup")
endif()
if(EXISTS ${_res}/FORUM.LST)
  install(FILES ${_res}/FORUM.LST DESTINATION ${QUORVEL_PROGRAM_DIR})
  list(APPEND QUORVEL_PAYLOAD "data|0644|optional|FORUM.LST")
endif()
install(TARGETS quorvel_telephony LIBRARY DESTINATION ${QUORVEL_PROGRAM_DIR})
list(APPEND QUORVEL_PAYLOAD "library|0755|optional|$<TARGET_FILE_NAME:quorvel_telephony>")

install(FILES ${_res}/quorvel.desktop DESTINATION share/applications)
install(FILES ${_res}/icons/quorvel-48.png DESTINATION share/icons/hicolor/48x48/apps RENAME quorvel.png)
install(FILES ${_res}/icons/quorvel.svg DESTINATION share/icons/hicolor/scalable/apps)

# The manifest is made from the installed files, so that its checksums are
# those of what lies in the program folder.
install(CODE "
  set(QUORVEL_MANIFEST_DIR \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORVEL_PROGRAM_DIR}\")
  set(QUORVEL_MANIFEST_ENTRIES \"${QUORVEL_PAYLOAD}\")
  set(QUORVEL_MANIFEST_VERSION \"${PROJECT_VERSION}\")
  set(QUORVEL_MANIFEST_LISTED \"\${CMAKE_INSTALL_PREFIX}/${QUORVEL_PROGRAM_DIR}/payload.manifest\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/QuorvelWriteManifest.cmake\")
")
if(TARGET quorvel)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${QUORVEL_PROGRAM_DIR}/quorvel \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quorvel\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quorvel\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/quorvel\")
  ")
endif()
