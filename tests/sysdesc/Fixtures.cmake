# Libraries in place of the system-information library: the real stand-in
# over a fixture machine folder, and a scripted one, whole and without each
# of its functions.
set(SIW_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/siw-fixtures)
siw_library(SiwFixtureMachine ${CMAKE_CURRENT_LIST_DIR}/fixtures/machine ${SIW_FIXTURE_DIR})

set(SIW_SCRIPTED_TARGETS)
foreach(missing "" GetInfoA SetSoftwareOptions SetHardwareOptions SetNetworkOptions)
  set(target SiwScripted${missing})
  if(missing)
    set(target SiwScriptedWithout${missing})
  endif()
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/SiwScripted.cpp)
  if(missing)
    target_compile_definitions(${target} PRIVATE SIW_WITHOUT_${missing})
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${SIW_FIXTURE_DIR})
  list(APPEND SIW_SCRIPTED_TARGETS ${target})
endforeach()

add_dependencies(test_sysdesc siw SiwFixtureMachine ${SIW_SCRIPTED_TARGETS})
target_compile_definitions(test_sysdesc PRIVATE
  SIW_LIBRARY_PATH="$<TARGET_FILE:siw>"
  SIW_FIXTURE_MACHINE_PATH="$<TARGET_FILE:SiwFixtureMachine>"
  SIW_SCRIPTED_PATH="$<TARGET_FILE:SiwScripted>"
  SIW_SCRIPTED_DIR="${SIW_FIXTURE_DIR}"
  VANTORA_SOURCE_DIR_FOR_FIXTURES="${PROJECT_SOURCE_DIR}")

# The harness loads siw.so from its program's folder; its tests run it inside
# the test program, next to which the scripted stand-in takes that name.
vantora_place_beside(test_harness SiwScripted siw.so)

# The settings check and the machine's own library must read the same screen.
add_dependencies(test_harness_gui siw)
target_compile_definitions(test_harness_gui PRIVATE SIW_LIBRARY_PATH="$<TARGET_FILE:siw>")

# The library's page readers, built into the test as well, read folders the
# tests make at run time.
target_sources(test_sysdesc PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwFiles.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwMachine.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwStorage.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwDevices.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwNetwork.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwSources.cpp
  ${PROJECT_SOURCE_DIR}/platform/siw/SiwXml.cpp
  ${PROJECT_SOURCE_DIR}/platform/x11/XScreenSize.cpp
  ${PROJECT_SOURCE_DIR}/platform/x11/XcbConnection.cpp)
target_include_directories(test_sysdesc PRIVATE ${PROJECT_SOURCE_DIR}/platform/siw
  $<TARGET_PROPERTY:vantora_platform_x11,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(test_sysdesc PRIVATE X11::xcb)
