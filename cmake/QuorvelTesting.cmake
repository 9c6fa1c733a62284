# quorvel_add_test(<name> LABELS <labels...> SOURCES <files...> LIBS <libs...>)
# Builds one GoogleTest executable and registers its cases with CTest.
function(quorvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  quorvel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QUORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
  # The labels are set after discovery: a list value given through
  # gtest_discover_tests' PROPERTIES is split, so only its first label would stay.
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${_labels_file}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()

# quorvel_add_fuzz(<name> SOURCES <files...> LIBS <libs...> [SECONDS n] [EXTRA_CORPUS <folders...>])
# A libFuzzer target, run by CTest over its seed corpus and then for a bounded time with a fixed seed.
# EXTRA_CORPUS folders (made when missing) are read as seeds too, never written.
function(quorvel_add_fuzz name)
  if(NOT QUORVEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SECONDS;RUNS" "SOURCES;LIBS;EXTRA_CORPUS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  quorvel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  foreach(extra ${F_EXTRA_CORPUS})
    file(MAKE_DIRECTORY ${extra})
  endforeach()
  add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus} ${F_EXTRA_CORPUS})
  # New inputs go to a scratch folder in the build tree, never into the committed corpus.
  set(scratch ${CMAKE_BINARY_DIR}/fuzz-scratch/${name})
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME ${name}.bounded COMMAND ${name} -seed=1 -max_total_time=${F_SECONDS} -rss_limit_mb=2048 -timeout=10 ${scratch} ${corpus} ${F_EXTRA_CORPUS})
  set_tests_properties(${name}.corpus ${name}.bounded PROPERTIES LABELS "fuzz" TIMEOUT 300)
endfunction()
