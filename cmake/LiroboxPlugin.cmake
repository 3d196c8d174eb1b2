# lirobox_plugin_dll(TARGET EXTENSION EXT DEF FILE DESCRIPTION TEXT
#                    SOURCES ... [LIBS ...])
# One plugin DLL of the file manager: a MODULE library named lirobox.<EXT>
# (32-bit) or lirobox.<EXT>64 (64-bit), its exports named by the .def file,
# with the project's version resource. Windows builds only.
function(lirobox_plugin_dll target)
  cmake_parse_arguments(P "" "EXTENSION;DEF;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  add_library(${target} MODULE ${P_SOURCES} ${P_DEF})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(suffix .${P_EXTENSION}64)
  else()
    set(suffix .${P_EXTENSION})
    # The .def file names the plain export names; the 32-bit standard-call
    # symbols behind them carry an @n suffix that the linker matches up.
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME lirobox SUFFIX ${suffix})
  lirobox_version_resource(${target} lirobox${suffix} "${P_DESCRIPTION}")
endfunction()
