# The toolkit's headers cost about a second in nearly every file, through our
# own headers if not directly. They are compiled once for all libraries and
# once for all test programs (with the test framework's), together with the
# standard headers most files use: a precompiled header takes several seconds
# to make, so one per target would cost most of what it saves. GCC takes a
# header only in code built the same way, position-independent for a library
# (-fPIC) or for a program (-fPIE), hence two owners.
set(VANTORA_PRECOMPILED_HEADERS
  <algorithm> <cstdint> <functional> <map> <memory> <string> <vector>
  <wx/app.h> <wx/datetime.h> <wx/dialog.h> <wx/event.h> <wx/filefn.h> <wx/filename.h> <wx/frame.h>
  <wx/image.h> <wx/log.h> <wx/sizer.h> <wx/socket.h> <wx/stattext.h> <wx/string.h> <wx/timer.h>
  <wx/utils.h>)

# Makes the target `owner` that compiles `headers` for the targets that
# reuse them; `libs` are what those targets link, so that the header is
# built with their flags.
function(vantora_precompiled_headers_owner owner)
  cmake_parse_arguments(ARG "PROGRAM" "" "HEADERS;LIBS" ${ARGN})
  add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  target_link_libraries(${owner} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${owner} PRIVATE ${ARG_HEADERS})
  if(ARG_PROGRAM)
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${owner} PRIVATE -fPIE)
  endif()
endfunction()

# GCC 12 loses track of which code is the standard library's once it comes
# from a precompiled header, and then reports std::string's own copies, where
# they are inlined, as out of bounds. Clang keeps these checks.
function(vantora_reuse_precompiled_headers target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# The .cpp files directly in each of `dirs` (relative to the calling folder).
function(vantora_glob_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Gives `target` an include folder in the build tree that holds links to the
# headers directly in each of `dirs` (relative to the calling folder), laid out
# under their paths from the source root. A library thus shows the layers above
# it its own headers and nothing else: `#include "controller/Controller.h"`
# compiles only in code that links the controller, and a folder's subfolder
# built as a library of its own (controller/ui) stays out of its parent's.
# The folder is made afresh at each configure, so a removed header leaves no
# link behind; a new or removed header re-runs the configure by itself.
function(vantora_expose_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS ARGN)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.h")
    foreach(header IN LISTS headers)
      get_filename_component(header_name ${header} NAME)
      file(MAKE_DIRECTORY ${root}/${relative})
      file(CREATE_LINK ${header} ${root}/${relative}/${header_name} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Each folder's library is made of the .cpp files it holds, so adding a source
# file needs no edit here. A folder without sources yet yields no target.
function(vantora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LIBS" ${ARGN})
  vantora_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  vantora_reuse_precompiled_headers(${name} vantora_precompiled_library)
  vantora_expose_headers(${name} ${ARG_DIRS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()

# One GoogleTest executable per folder; CTest sees each of its cases as a
# test of its own, named "<program>.<Suite>.<Case>", so that `ctest -j`
# spreads a long suite over the cores. The cases are listed when CTest
# starts, from the program as built. Each case runs in a process of its own
# through the build tree's run-test-case script (tests/support), which gives
# it the test environment and, for GUI tests, a private X server; the test
# main then gives it its own temporary HOME, XDG folders and BENCHMARK_DIR.
function(vantora_test name)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;LIBS" ${ARGN})
  vantora_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  vantora_reuse_precompiled_headers(${name} vantora_precompiled_test)
  set(runner ${VANTORA_TEST_RUNNER})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vantora_test_support vantora_test_main_gui)
    list(APPEND runner --gui)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vantora_test_support vantora_test_main)
  endif()
  # The discovery runs the program through this "emulator".
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# Builds `built` before `target` and makes it reachable as `name` in
# `target`'s own folder, where a program looks for the libraries and tools it
# loads: tests and benchmarks run the harness inside their own program.
function(vantora_place_beside target built name)
  add_dependencies(${target} ${built})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${built}> $<TARGET_FILE_DIR:${target}>/${name}
    VERBATIM)
endfunction()
