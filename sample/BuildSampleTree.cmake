# Turns the templates of sample/ into a ready benchmark folder:
#   cmake -DSOURCE=<sample> -DOUTPUT=<folder> -DENCRYPT=<vantora-encrypt>
#         -DSIGN=<signing command; the file is appended> -DDRAW=<vantora-draw-images>
#         -P BuildSampleTree.cmake
#
# Workload files that a scenario lists under "encrypt" are shipped encrypted,
# the "hash" entries get the SHA-1 of the files as shipped, and the plan and
# the scenario files are signed last, after their texts are final. Results
# and state files of earlier runs in OUTPUT are left alone.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE OUTPUT ENCRYPT SIGN DRAW)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildSampleTree: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " text)
    message(FATAL_ERROR "BuildSampleTree: '${text}' failed (${status})")
  endif()
endfunction()

# The signer validates a file against the schema it names, which it looks up
# in the output folder's Config/Schema.
function(sign file)
  run(${CMAKE_COMMAND} -E env "BENCHMARK_DIR=${OUTPUT}" ${SIGN} "${file}")
endfunction()

# %BENCHMARK_DIR% in a template names the output folder.
function(resolve path out)
  string(REPLACE "%BENCHMARK_DIR%" "${OUTPUT}" resolved "${path}")
  set(${out} "${resolved}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${OUTPUT}/bin")
foreach(folder Config Scenarios Automation Help)
  file(COPY "${SOURCE}/${folder}" DESTINATION "${OUTPUT}")
endforeach()

run(${DRAW} "${OUTPUT}/Images")

file(GLOB scenarios "${SOURCE}/Scenarios/*/*.xml")
foreach(template IN LISTS scenarios)
  file(RELATIVE_PATH relative "${SOURCE}" "${template}")
  set(target "${OUTPUT}/${relative}")
  file(READ "${template}" text)

  string(REGEX MATCHALL "<encrypt>[^<]*</encrypt>" encrypted "${text}")
  foreach(entry IN LISTS encrypted)
    string(REGEX REPLACE "<encrypt>([^<]*)</encrypt>" "\\1" name "${entry}")
    resolve("${name}" plain)
    # An encrypted form that an interrupted run left beside the file would
    # be taken for the shipped one by the next decrypt and encrypt steps.
    file(REMOVE "${plain}.enc")
    run(${ENCRYPT} "${plain}" "${plain}.encrypting")
    file(RENAME "${plain}.encrypting" "${plain}")
  endforeach()

  string(REGEX MATCHALL "<hash sha=\"@SHA1@\">[^<]*</hash>" hashes "${text}")
  foreach(entry IN LISTS hashes)
    string(REGEX REPLACE "<hash sha=\"@SHA1@\">([^<]*)</hash>" "\\1" name "${entry}")
    resolve("${name}" file)
    file(SHA1 "${file}" digest)
    string(REPLACE "${entry}" "<hash sha=\"${digest}\">${name}</hash>" text "${text}")
  endforeach()

  file(WRITE "${target}" "${text}")
  sign("${target}")
endforeach()

sign("${OUTPUT}/Config/Vantora2012.agt")
