# Sanitizer and fuzzing switches applied to every target of the tree.
if(QUORVEL_SANITIZE)
  string(REPLACE ";" "," _qv_san "${QUORVEL_SANITIZE}")
  add_compile_options(-fsanitize=${_qv_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_qv_san})
endif()

if(QUORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang (libFuzzer)")
  endif()
  # Every object gets coverage instrumentation; only fuzz targets link the fuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
