# The end of every source check: fails listing each offender once under
# `failure`, or says `success`.
function(report_offenders offenders failure success)
  if(offenders)
    list(REMOVE_DUPLICATES offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "${failure}:\n  ${text}")
  endif()
  message(STATUS "${success}")
endfunction()
