# quorvel-patrol refuses an --id that is not a user ID before any path is made
# of it: exit 64, one line on standard error, nothing created.
# cmake -DPROGRAM=<quorvel-patrol> -DWORK=<scratch folder> -P RefusesUnsafeIds.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
foreach(id "../ABC12345" "ABC12345/.." "ABC/12345" "" "ABC123456" "ABCD2345")
  execute_process(COMMAND ${PROGRAM} --data ${WORK}/data --id "${id}" --password Secret-1 --device /dev/null
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 20)
  if(NOT status EQUAL 64)
    message(FATAL_ERROR "--id '${id}': exit ${status}, not 64")
  endif()
  string(STRIP "${err}" err)
  # An empty ID is a missing one: the usage text answers it.
  if(id STREQUAL "")
  elseif(err STREQUAL "" OR err MATCHES "\n")
    message(FATAL_ERROR "--id '${id}': not one line of reason: '${err}'")
  endif()
  file(GLOB_RECURSE made LIST_DIRECTORIES true ${WORK}/*)
  list(REMOVE_ITEM made ${WORK}/data)
  if(made)
    message(FATAL_ERROR "--id '${id}' made ${made}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
