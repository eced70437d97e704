cmake_minimum_required(VERSION 3.25)

# Fails when a folder includes a header of a layer above it. The layers, from
# the bottom: platform; common; sysdesc; harness; the controller's core; its
# windows (controller/ui); then the two programs, standalone on the controller
# and server on the harness. Build-time tools sit on common, the micro
# benchmarks and the fuzz targets on the controller, and tests may include
# anything.
#
# The build already keeps a library from reaching headers it does not link;
# this check also holds a folder to its place when its library links more
# than the layers allow, and catches the two ways around the include folders:
# a path that climbs out with "../" and a path relative to the including file
# ("ui/RetryDialog.h" from controller/) instead of from the source root.

# What each layer may include, by folder; "controller/ui" is spelled
# "controller_ui" in the variable names.
set(may_include_platform platform)
set(may_include_common platform common)
set(may_include_sysdesc ${may_include_common} sysdesc)
set(may_include_harness ${may_include_sysdesc} harness)
set(may_include_controller ${may_include_harness} controller)
set(may_include_controller_ui ${may_include_controller} controller/ui)
set(may_include_standalone ${may_include_controller_ui} standalone)
set(may_include_server ${may_include_harness} server)
set(may_include_tools ${may_include_common} tools)
set(may_include_bench ${may_include_controller} bench)
set(may_include_tests ${may_include_controller_ui} standalone server tools tests)
set(may_include_fuzz ${may_include_controller_ui} fuzz)
# Longest folder first: the first match names a file's layer.
set(layers platform/haldrin platform/siw platform common sysdesc harness controller/ui controller
  standalone server tools bench tests fuzz)

# The layer of a path from the source root ("" when it has none).
function(layer_of path out_layer)
  set(${out_layer} "" PARENT_SCOPE)
  foreach(folder IN LISTS layers)
    if(path MATCHES "^${folder}/")
      set(${out_layer} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.c")
set(offenders)
foreach(file IN LISTS sources)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  if(relative MATCHES "^(build|\\.git/)")
    continue()
  endif()
  layer_of(${relative} layer)
  if(NOT layer OR layer MATCHES "^platform/(haldrin|siw)$")
    # The stand-in libraries build apart from the layers and include the
    # files of their own folder (and a generated key header) by bare name.
    continue()
  endif()
  string(REPLACE "/" "_" layer_variable ${layer})
  set(allowed ${may_include_${layer_variable}})
  get_filename_component(own_folder "${file}" DIRECTORY)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(included MATCHES "\\.\\./")
      list(APPEND offenders "${relative}: \"${included}\" climbs out of its folder")
      continue()
    endif()
    if(included MATCHES "/")
      layer_of(${included} included_layer)
      # The stand-ins' interfaces count as the platform's.
      string(REGEX REPLACE "^platform/.*" "platform" included_layer "${included_layer}")
    elseif(EXISTS "${own_folder}/${included}")
      # A file next to the including one.
      set(included_layer ${layer})
    elseif(EXISTS "${SOURCE_DIR}/platform/siw/${included}" OR EXISTS "${SOURCE_DIR}/platform/haldrin/${included}")
      # The stand-in libraries publish their headers by bare name.
      set(included_layer platform)
    else()
      set(included_layer "")
    endif()
    if(NOT included_layer)
      list(APPEND offenders "${relative}: \"${included}\" is not named from the source root")
    elseif(NOT included_layer STREQUAL layer AND NOT included_layer IN_LIST allowed)
      list(JOIN allowed ", " allowed_text)
      list(APPEND offenders "${relative}: \"${included}\" is above ${layer} (which may include ${allowed_text})")
    endif()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/SourceCheckReport.cmake)
report_offenders("${offenders}" "includes against the layers" "every include keeps to its layer")
