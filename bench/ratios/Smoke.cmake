# The ratio bench's own rows at small counts, as CI's test run takes them:
# the scoring row's two sides must agree on the store they read and the
# score they reach, and the controller's run on this machine's description
# must complete, and both sides of the signing row must do their work on a
# small results file. Called with MEASURE, ANCHOR, SIGN (vantora-sign),
# SAMPLE (the benchmark folder whose schema the check takes) and FOLDER (a
# scratch folder).
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/store)
file(CHMOD ${FOLDER}/store DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{HALDRIN_DIR} ${FOLDER}/store)
foreach(count 1 999 20000)
  execute_process(COMMAND ${MEASURE} score ${count} OUTPUT_VARIABLE ours RESULT_VARIABLE ours_status)
  execute_process(COMMAND ${ANCHOR} ${count} OUTPUT_VARIABLE anchor RESULT_VARIABLE anchor_status)
  if(NOT ours_status EQUAL 0 OR NOT anchor_status EQUAL 0)
    message(FATAL_ERROR "scoring ${count} records failed: '${ours}' (${ours_status}), '${anchor}' (${anchor_status})")
  endif()
  # CPU seconds, wall seconds, peak memory added, store bytes, score.
  string(REGEX REPLACE "^[^ ]+ [^ ]+ [^ ]+ ([^ ]+ [^ \n]+).*" "\\1" ours_work "${ours}")
  string(REGEX REPLACE "^[^ ]+ [^ ]+ [^ ]+ ([^ ]+ [^ \n]+).*" "\\1" anchor_work "${anchor}")
  if(NOT ours_work STREQUAL anchor_work)
    message(FATAL_ERROR "${count} records: the harness read '${ours_work}', the C reader '${anchor_work}' (store bytes, score)")
  endif()
endforeach()
unset(ENV{HALDRIN_DIR})
execute_process(COMMAND ${MEASURE} controller 10 OUTPUT_VARIABLE run RESULT_VARIABLE run_status ERROR_VARIABLE run_errors)
if(NOT run_status EQUAL 0)
  message(FATAL_ERROR "the controller's run failed (${run_status}): ${run_errors}")
endif()
execute_process(COMMAND ${MEASURE} results 51200 ${FOLDER}/results.xml RESULT_VARIABLE written_status)
set(ENV{BENCHMARK_DIR} ${SAMPLE})
foreach(command "${SIGN};sign;${FOLDER}/results.xml;/results/data" "${SIGN};check;${FOLDER}/results.xml;/results/data"
                "xmllint;--format;--output;${FOLDER}/written.xml;${FOLDER}/results.xml"
                "xmllint;--noout;--schema;${SAMPLE}/Config/Schema/Results.xsd;${FOLDER}/results.xml")
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT written_status EQUAL 0 OR NOT status EQUAL 0)
    message(FATAL_ERROR "the signing row's '${command}' failed (${status}): ${said}")
  endif()
endforeach()
unset(ENV{BENCHMARK_DIR})
file(REMOVE_RECURSE ${FOLDER})
