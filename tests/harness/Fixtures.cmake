# Scenario files for the harness tests, signed at build time with the build's
# own key, so that no signed fixture is stored and none goes stale when the
# key table changes.
set(SCENARIO_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/scenario-fixtures)
file(GLOB scenario_templates CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/*.xml)
set(signed_scenarios)
foreach(template IN LISTS scenario_templates)
  get_filename_component(name ${template} NAME)
  set(output ${SCENARIO_FIXTURE_DIR}/${name})
  # Signed beside its final name, so a failed signing leaves no unsigned file
  # that a later build would take as done.
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${template} ${output}.part
    COMMAND vantora-sign sign ${output}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.part ${output}
    DEPENDS ${template} vantora-sign
    VERBATIM)
  list(APPEND signed_scenarios ${output})
endforeach()
add_custom_target(scenario_fixtures DEPENDS ${signed_scenarios})

# A harness that decrypts a scenario's files and then waits to be killed.
add_executable(decrypt_and_wait ${CMAKE_CURRENT_LIST_DIR}/child/DecryptAndWait.cpp)
target_link_libraries(decrypt_and_wait PRIVATE vantora_harness)

add_dependencies(test_harness scenario_fixtures decrypt_and_wait)
target_link_libraries(test_harness PRIVATE vantora_tool_support)
target_compile_definitions(test_harness PRIVATE
  SCENARIO_FIXTURE_DIR="${SCENARIO_FIXTURE_DIR}"
  DECRYPT_AND_WAIT_PATH="$<TARGET_FILE:decrypt_and_wait>")
