# Packs a zip from the parts of the two Windows builds: lirobox-<version>.zip
# (the panel plugin and the programs) or lirobox-columns-<version>.zip (the
# content plugin).
#   cmake -DPARTS=<parts.cmake;...> -DINF=<pluginst.inf> [-DREADME=<readme.txt>]
#         [-DENTRIES=<entry;...>] -DOUT=<zip> [-DSTRICT=ON] -P make_zip.cmake
# ENTRIES names the parts the zip holds (default: those of lirobox-<version>.zip);
# beside them go pluginst.inf and, when README is given, readme.txt.
# Each parts.cmake sets part_<entry> to a built file or missing_<entry> to
# the reason it has none, and strip_<entry> to the strip tool for the file. When a part is missing or not built yet, it says
# which and why and makes no zip (with STRICT, it fails).
cmake_minimum_required(VERSION 3.25)

if(DEFINED ENTRIES)
  set(entries ${ENTRIES})
else()
  set(entries lirobox.wfx lirobox.wfx64 lirotag.exe settings.exe liroinfo.exe)
endif()
get_filename_component(package "${OUT}" NAME)
set(reasons "")
foreach(list_file IN LISTS PARTS)
  if(EXISTS "${list_file}")
    include("${list_file}")
  else()
    list(APPEND reasons "no parts list at ${list_file}: configure that Windows build first")
  endif()
endforeach()

set(files "")
foreach(entry IN LISTS entries)
  if(DEFINED "part_${entry}")
    if(EXISTS "${part_${entry}}")
      list(APPEND files "${part_${entry}}")
    else()
      list(APPEND reasons "${entry}: ${part_${entry}} is not built yet")
    endif()
  elseif(DEFINED "missing_${entry}")
    list(APPEND reasons "${entry}: ${missing_${entry}}")
  else()
    list(APPEND reasons "${entry}: no build lists it")
  endif()
endforeach()

file(REMOVE "${OUT}")
if(reasons)
  list(REMOVE_DUPLICATES reasons)
  list(JOIN reasons "\n  " text)
  if(STRICT)
    message(FATAL_ERROR "${package} not made:\n  ${text}")
  endif()
  message(WARNING "${package} skipped, parts missing:\n  ${text}")
  return()
endif()

# A fresh folder with the files under their names in the zip, stripped of
# their symbols and debug information. The builds keep both in their own
# files (build/win32, build/win64) for debugging; the package does not need
# them.
set(stage "${OUT}.files")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
foreach(entry file IN ZIP_LISTS entries files)
  if(strip_${entry})
    execute_process(COMMAND "${strip_${entry}}" --strip-all -o "${stage}/${entry}" "${file}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: ${strip_${entry}} failed on ${file}")
    endif()
  else()
    file(COPY_FILE "${file}" "${stage}/${entry}")
  endif()
endforeach()
file(COPY_FILE "${INF}" "${stage}/pluginst.inf")
set(names ${entries} pluginst.inf)
if(README)
  file(COPY_FILE "${README}" "${stage}/readme.txt")
  list(APPEND names readme.txt)
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}" --format=zip -- ${names}
  WORKING_DIRECTORY "${stage}"
  RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${stage}")
if(failed)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${package}: zip failed")
endif()
message(STATUS "${package}: ${OUT}")
