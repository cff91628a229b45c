# Included by CTest: one test per GoogleTest test that cmake/GTestListByFile.cmake listed, named
# Suite.Test and labelled as its file. The includer sets test_program, test_list,
# test_directory, test_environment and labels_FILE for each file.
if(NOT EXISTS "${test_list}")
  get_filename_component(program_name "${test_program}" NAME)
  add_test(${program_name}_NOT_BUILT ${program_name}_NOT_BUILT)
  return()
endif()
include("${test_list}")
foreach(test IN LISTS listed_tests)
  string(REPLACE "|" ";" test "${test}")
  list(GET test 0 name)
  list(GET test 1 file)
  add_test("${name}" "${test_program}" "--gtest_filter=${name}" --gtest_also_run_disabled_tests)
  set_tests_properties("${name}" PROPERTIES LABELS "${labels_${file}}"
    ENVIRONMENT "${test_environment}" WORKING_DIRECTORY "${test_directory}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(name MATCHES "(^|\\.)DISABLED_")
    set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
  endif()
endforeach()
