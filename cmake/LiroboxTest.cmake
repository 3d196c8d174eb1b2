# lirobox_add_test(NAME TIMEOUT SECONDS SOURCES... [LIBS ...])
# One GoogleTest executable, registered as one CTest test with its own time
# limit, near what it really needs: a hang costs minutes and names the test.
# Windows builds run it through CMAKE_CROSSCOMPILING_EMULATOR (Wine) in the
# build tree's prefix. Its main ends every process a test started when the
# test ends (tests/support/started_processes.h).
function(lirobox_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(LIROBOX_FUZZ)
    return()
  endif()
  if(NOT T_TIMEOUT)
    message(FATAL_ERROR "lirobox_add_test(${name}): give it a TIMEOUT near its real need")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lirobox_test_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  lirobox_test_environment(${name})
endfunction()

# Environment for a test that may run Windows programs.
function(lirobox_test_environment test)
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LIROBOX_LANG=en_US.UTF-8;LIROBOX_SOURCE_DIR=${CMAKE_SOURCE_DIR};LIROBOX_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# lirobox_version_resource(TARGET FILENAME DESCRIPTION)
# Adds a version resource made from the project version to a Windows binary
# that has no resource script of its own.
function(lirobox_version_resource target filename description)
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  set(VR_NAME ${target})
  set(VR_FILENAME ${filename})
  set(VR_DESCRIPTION ${description})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(VR_FILETYPE VFT_DLL)
  else()
    set(VR_FILETYPE VFT_APP)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
