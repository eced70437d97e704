# The ratio bench's own rows at small counts, as CI's test run takes them:
# the scoring row's two sides must agree on the store they read and the
# score they reach, and the controller's run on this machine's description
# must complete. Called with MEASURE, ANCHOR and FOLDER (a scratch folder).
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
file(REMOVE_RECURSE ${FOLDER})
