# lirobox_add_test(NAME SOURCES... [LIBS ...])
# One GoogleTest executable, registered as one CTest test. Windows builds run
# it through CMAKE_CROSSCOMPILING_EMULATOR (Wine) in the build tree's prefix.
function(lirobox_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(LIROBOX_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  lirobox_test_environment(${name})
endfunction()

# Environment for a test that may run Windows programs.
function(lirobox_test_environment test)
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LIROBOX_LANG=en_US.UTF-8;LIROBOX_SOURCE_DIR=${CMAKE_SOURCE_DIR};LIROBOX_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
