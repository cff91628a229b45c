# Runs after a test program links: lists its GoogleTest tests, each with the file that defines
# it, for cmake/GTestAddByFile.cmake to hand to CTest.
#   cmake -D TEST_EXECUTABLE=program -D OUTPUT=list.cmake -P GTestListByFile.cmake
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${OUTPUT}.json"
  TIMEOUT 60 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} did not list its tests (${result}):\n${output}")
endif()
file(READ "${OUTPUT}.json" json)

set(tests "")
string(JSON suite_count LENGTH "${json}" testsuites)
foreach(i RANGE 1 ${suite_count})
  math(EXPR i "${i} - 1")
  string(JSON suite GET "${json}" testsuites ${i})
  string(JSON suite_name GET "${suite}" name)
  string(JSON test_count LENGTH "${suite}" testsuite)
  foreach(j RANGE 1 ${test_count})
    math(EXPR j "${j} - 1")
    string(JSON test_name GET "${suite}" testsuite ${j} name)
    string(JSON file GET "${suite}" testsuite ${j} file)
    get_filename_component(file "${file}" NAME)
    string(APPEND tests "  [==[${suite_name}.${test_name}|${file}]==]\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "set(listed_tests\n${tests})\n")
