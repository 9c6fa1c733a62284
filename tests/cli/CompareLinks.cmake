# links of a Shift-JIS message with a word list, compared with its golden output.
# cmake -DCLI=<quorvel-cli> -DINPUT=<text> -DWORDS=<words> -DGOLDEN=<file> -DOUT=<file> -P CompareLinks.cmake
execute_process(COMMAND ${CLI} links ${INPUT} ${WORDS} RESULT_VARIABLE rc OUTPUT_FILE ${OUT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "links failed with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${GOLDEN} RESULT_VARIABLE differs)
if(differs)
  file(READ ${OUT} text)
  message(FATAL_ERROR "the output differs from ${GOLDEN}:\n${text}")
endif()
