# Runs KEY_COMMAND, which prints the logging library key, and writes it into
# the header OUTPUT. The header is rewritten only when the key changed, so an
# unchanged key rebuilds nothing.
execute_process(
  COMMAND ${KEY_COMMAND}
  OUTPUT_VARIABLE key
  RESULT_VARIABLE result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the key command failed (${result}): ${KEY_COMMAND}")
endif()
if(NOT key MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the key command printed no lowercase hexadecimal key")
endif()
string(LENGTH "${key}" length)
if(NOT length EQUAL 32)
  message(FATAL_ERROR "the key command printed a key of ${length} characters, not 32")
endif()
set(content "/* Generated from the key table when the library is built. */\n#define HALDRIN_KEY \"${key}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
