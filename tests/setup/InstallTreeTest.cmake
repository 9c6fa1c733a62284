# The install rules into a scratch prefix, with and without DESTDIR: the
# program folder, the link, the entry and the icons; install_manifest.txt
# lists exactly what lies there; the installed setup reads its manifest.
# In: BUILD_DIR, SCRATCH, HAVE_PROGRAM (the quorvel target exists).
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

# root: the folder the files land in; destdir: what install_manifest.txt leaves out.
function(check_tree root prefix destdir)
  set(dir "${root}${prefix}")
  set(expected
    lib/quorvel/QUORVEL.TXT lib/quorvel/MODEMDAT.INI lib/quorvel/quorvel-setup
    lib/quorvel/libquorvel_telephony.so lib/quorvel/payload.manifest
    share/applications/quorvel.desktop
    share/icons/hicolor/48x48/apps/quorvel.png share/icons/hicolor/scalable/apps/quorvel.svg)
  if(HAVE_PROGRAM)
    list(APPEND expected lib/quorvel/quorvel bin/quorvel)
  endif()
  foreach(f ${expected})
    if(NOT EXISTS "${dir}/${f}" AND NOT IS_SYMLINK "${dir}/${f}")
      message(FATAL_ERROR "missing after install: ${dir}/${f}")
    endif()
  endforeach()
  if(HAVE_PROGRAM)
    file(READ_SYMLINK "${dir}/bin/quorvel" target)
    if(NOT target STREQUAL "../lib/quorvel/quorvel")
      message(FATAL_ERROR "bin/quorvel is not the relative link: ${target}")
    endif()
  endif()
  # install_manifest.txt: exactly the files and links under the root.
  file(STRINGS "${BUILD_DIR}/install_manifest.txt" listed)
  list(TRANSFORM listed PREPEND "${destdir}")
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${root}/*")
  list(SORT listed)
  list(SORT found)
  if(NOT listed STREQUAL found)
    message(FATAL_ERROR "install_manifest.txt differs from the tree:\nlisted: ${listed}\nfound: ${found}")
  endif()
  # The payload manifest names every file of the program folder but itself.
  file(STRINGS "${dir}/lib/quorvel/payload.manifest" lines)
  file(GLOB_RECURSE program_files LIST_DIRECTORIES false RELATIVE "${dir}/lib/quorvel" "${dir}/lib/quorvel/*")
  list(REMOVE_ITEM program_files payload.manifest)
  foreach(f ${program_files})
    file(SHA256 "${dir}/lib/quorvel/${f}" sum)
    string(FIND "${lines}" "${sum}\t" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "payload.manifest lacks ${f} with its checksum")
    endif()
  endforeach()
  find_program(VALIDATE desktop-file-validate)
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${dir}/share/applications/quorvel.desktop" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "desktop-file-validate refused the menu entry")
    endif()
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${SCRATCH}/p"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
check_tree("${SCRATCH}/p" "" "")

# The installed setup reads its own folder's manifest and lists every file.
set(ENV{HOME} "${SCRATCH}/home")
set(ENV{XDG_DATA_HOME} "${SCRATCH}/home/data")
set(ENV{XDG_CONFIG_HOME} "${SCRATCH}/home/config")
set(ENV{QUORVEL_CONFIG_DIR} "${SCRATCH}/home/config/Quorvel")
execute_process(COMMAND "${SCRATCH}/p/lib/quorvel/quorvel-setup" --dry-run --dest "${SCRATCH}/home/Quorvel"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quorvel-setup --dry-run failed: ${err}")
endif()
string(FIND "${listing}" "file ${SCRATCH}/home/Quorvel/MODEMDAT.INI (from ${SCRATCH}/p/lib/quorvel/MODEMDAT.INI" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the dry run does not list MODEMDAT.INI:\n${listing}")
endif()
if(EXISTS "${SCRATCH}/home")
  message(FATAL_ERROR "the dry run wrote into the home folder")
endif()

set(ENV{DESTDIR} "${SCRATCH}/d")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr/local
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed")
endif()
check_tree("${SCRATCH}/d" "/usr/local" "${SCRATCH}/d")
file(REMOVE_RECURSE "${SCRATCH}")
