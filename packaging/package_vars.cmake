# Where the package's inputs are, for the package_zip target and its test
# (the test's folder is configured before packaging/, so both include this).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LIROBOX_OTHER_BITS 32)
else()
  set(LIROBOX_OTHER_BITS 64)
endif()
set(LIROBOX_OTHER_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/win${LIROBOX_OTHER_BITS}" CACHE PATH
    "The ${LIROBOX_OTHER_BITS}-bit Windows build whose parts go into the package")
# Arguments of make_zip.cmake but OUT: for lirobox-<version>.zip and for
# lirobox-columns-<version>.zip.
set(lirobox_parts_arg "-DPARTS=${CMAKE_BINARY_DIR}/packaging/parts.cmake$<SEMICOLON>${LIROBOX_OTHER_BUILD_DIR}/packaging/parts.cmake")
set(LIROBOX_MAKE_ZIP_ARGS
  ${lirobox_parts_arg}
  -DINF=${CMAKE_BINARY_DIR}/packaging/pluginst.inf
  -DREADME=${CMAKE_BINARY_DIR}/packaging/readme.txt
  -P ${CMAKE_SOURCE_DIR}/packaging/make_zip.cmake)
set(LIROBOX_MAKE_COLUMNS_ZIP_ARGS
  ${lirobox_parts_arg}
  "-DENTRIES=lirobox.wdx$<SEMICOLON>lirobox.wdx64"
  -DINF=${CMAKE_BINARY_DIR}/packaging/pluginst_columns.inf
  -P ${CMAKE_SOURCE_DIR}/packaging/make_zip.cmake)
