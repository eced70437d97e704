# Libraries that break the logging library in the ways the harness must
# notice: one with a key the harness does not hold, and two that lack one of
# the functions the harness looks up.
set(HALDRIN_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/haldrin-fixtures)
file(CONFIGURE OUTPUT ${HALDRIN_FIXTURE_DIR}/wrong-key/HaldrinKey.h
  CONTENT "#define HALDRIN_KEY \"not-the-key-the-harness-builds!\"\n")
haldrin_library(HaldrinWrongKey ${HALDRIN_FIXTURE_DIR}/wrong-key ${HALDRIN_FIXTURE_DIR})

foreach(missing GetCount GetLog)
  add_library(HaldrinWithout${missing} SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/HaldrinPartial.c)
  target_compile_definitions(HaldrinWithout${missing} PRIVATE HALDRIN_WITHOUT_${missing})
  set_target_properties(HaldrinWithout${missing} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${HALDRIN_FIXTURE_DIR})
endforeach()

# Where the tests find the real library, its command and the fixtures.
set(HALDRIN_TEST_DEFINITIONS
  HALDRIN_LIBRARY_PATH="$<TARGET_FILE:Haldrin>"
  HALDRIN_LOG_PATH="$<TARGET_FILE:haldrin-log>"
  HALDRIN_WRONG_KEY_LIBRARY_PATH="$<TARGET_FILE:HaldrinWrongKey>"
  HALDRIN_WITHOUT_GETCOUNT_LIBRARY_PATH="$<TARGET_FILE:HaldrinWithoutGetCount>"
  HALDRIN_WITHOUT_GETLOG_LIBRARY_PATH="$<TARGET_FILE:HaldrinWithoutGetLog>")
set(HALDRIN_TEST_TARGETS Haldrin haldrin-log HaldrinWrongKey HaldrinWithoutGetCount HaldrinWithoutGetLog)
