# dump-index of an index file with its body file beside it: each body's size
# and first line are shown.
file(MAKE_DIRECTORY ${WORK})
configure_file(${INPUT} ${WORK}/FTEST.MA0 COPYONLY)
# Bodies at 0 (420 bytes), 420 (200) and 620 (90), as the index file says.
string(REPEAT "x" 406 pad1)
string(REPEAT "y" 185 pad2)
string(REPEAT "z" 81 pad3)
file(WRITE ${WORK}/FTEST.NA0 "first body\r\n${pad1}\r\nsecond body\r\n${pad2}\r\nthird\r\n${pad3}\r\n")
execute_process(COMMAND ${CLI} dump-index ${WORK}/FTEST.MA0 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump-index failed with ${rc}")
endif()
foreach(expected "number=1 .* body_size=420 body_first_line=\"first body\""
                 "number=2 .* body_size=200 body_first_line=\"second body\""
                 "number=4 .* body_size=90 body_first_line=\"third\"")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "missing ${expected} in:\n${out}")
  endif()
endforeach()
if(out MATCHES "number=3 [^\n]*body_size")
  message(FATAL_ERROR "an entry without a body shows one:\n${out}")
endif()
