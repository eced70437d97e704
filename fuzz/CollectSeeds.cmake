# Fills OUTPUT/<fuzzer> with the seed inputs of each fuzz target, from the
# sample templates (SOURCE_DIR/sample), the generated sample folder
# (SAMPLE_DIR: signed plan and scenarios), the tests' fixtures and the seeds
# kept in fuzz/seeds.
set(seeds ${SOURCE_DIR}/fuzz/seeds)
file(GLOB scenario_templates ${SOURCE_DIR}/sample/Scenarios/*/*.xml)
file(GLOB scenario_generated ${SAMPLE_DIR}/Scenarios/*/*.xml)
file(GLOB scenario_fixtures ${SOURCE_DIR}/tests/harness/fixtures/*.xml)
set(scenarios ${scenario_templates} ${scenario_generated} ${scenario_fixtures})
set(plans ${SOURCE_DIR}/sample/Config/Vantora2012.agt ${SAMPLE_DIR}/Config/Vantora2012.agt)
file(GLOB schemas ${SOURCE_DIR}/sample/Config/Schema/*.xsd)

function(collect fuzzer)
  file(REMOVE_RECURSE ${OUTPUT}/${fuzzer})
  file(MAKE_DIRECTORY ${OUTPUT}/${fuzzer})
  set(index 0)
  foreach(file IN LISTS ARGN)
    if(EXISTS ${file})
      get_filename_component(name ${file} NAME)
      # Two sources may hold files of the same name (template and generated).
      file(COPY_FILE ${file} ${OUTPUT}/${fuzzer}/${index}-${name})
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
endfunction()

file(GLOB record_text ${seeds}/record_text/*)
file(GLOB frame_reader ${seeds}/frame_reader/*)
file(GLOB results_file ${seeds}/results_file/*)
file(GLOB controller_state ${seeds}/controller_state/*)
file(GLOB harness_state ${seeds}/harness_state/*)
file(GLOB measure_records ${seeds}/measure_records/* ${SOURCE_DIR}/sample/Scenarios/common/measure.sh)
file(GLOB report_parser ${seeds}/report_parser/*)

collect(fuzz_record_text ${record_text})
collect(fuzz_frame_reader ${frame_reader})
collect(fuzz_xml_document ${schemas} ${plans} ${scenarios} ${results_file} ${controller_state} ${harness_state}
        ${report_parser})
collect(fuzz_results_file ${results_file})
collect(fuzz_controller_state ${controller_state})
collect(fuzz_plan ${plans})
collect(fuzz_scenario ${scenarios})
collect(fuzz_harness_state ${harness_state})
collect(fuzz_measure_records ${measure_records})
collect(fuzz_report_parser ${report_parser} ${results_file})
