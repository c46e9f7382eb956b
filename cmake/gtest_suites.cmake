# Registers a GoogleTest program's suites with CTest, one test each ("<program>/<Suite>", every case
# of the suite in one process), as the sanitizer build runs them: a sanitized process spends about
# a quarter of a second starting and ending (its globals registered, the leak check at exit), which
# was a third of that pass when each case had a process of its own.
#
# vessik_test_suites(<program> ENVIRONMENT <list> [ALONE <Suite.Case>...]) adds it at CMake time;
# the cases named ALONE keep a process of their own ("<program>/<Suite.Case>"), out of their suite's
# (a case that forks and lets the child end through the exit handlers needs a process whose only
# threads are its own: the child would wait at exit for threads of earlier cases it does not have).
# This file, included by CTest (TEST_INCLUDE_FILES) with VESSIK_SUITES_PROGRAM, VESSIK_SUITES_NAME,
# VESSIK_SUITES_ENVIRONMENT and VESSIK_SUITES_ALONE set, lists the program's suites and adds their
# tests.

if(NOT CMAKE_SCRIPT_MODE_FILE AND NOT DEFINED VESSIK_SUITES_PROGRAM)
  set(VESSIK_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
  function(vessik_test_suites program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT;ALONE")
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake)
    file(GENERATE OUTPUT ${include} CONTENT
      "set(VESSIK_SUITES_PROGRAM [==[$<TARGET_FILE:${program}>]==])
set(VESSIK_SUITES_NAME [==[${program}]==])
set(VESSIK_SUITES_ENVIRONMENT [==[${arg_ENVIRONMENT}]==])
set(VESSIK_SUITES_ALONE [==[${arg_ALONE}]==])
include([==[${VESSIK_SUITES_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  endfunction()
  return()
endif()

# At CTest time: a program that cannot list its cases is a test that fails, not a suite lost.
set(status "not built")
if(EXISTS "${VESSIK_SUITES_PROGRAM}")
  execute_process(COMMAND "${VESSIK_SUITES_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
endif()
if(NOT status EQUAL 0)
  add_test("${VESSIK_SUITES_NAME}/listing" "${VESSIK_SUITES_PROGRAM}" --gtest_list_tests)
  return()
endif()

function(vessik_suite_test name filter)
  add_test("${VESSIK_SUITES_NAME}/${name}" "${VESSIK_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  set_tests_properties("${VESSIK_SUITES_NAME}/${name}" PROPERTIES
    ENVIRONMENT "${VESSIK_SUITES_ENVIRONMENT}")
endfunction()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line is not indented and ends its name with a dot (a typed suite's is followed by a
  # comment naming its type).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    set(alone "")
    foreach(case IN LISTS VESSIK_SUITES_ALONE)
      if(case MATCHES "^(.*)\\.[^.]+$" AND CMAKE_MATCH_1 STREQUAL suite)
        list(APPEND alone ${case})
      endif()
    endforeach()
    set(filter "${suite}.*")
    if(alone)
      string(REPLACE ";" ":" others "${alone}")
      string(APPEND filter ":-${others}")
    endif()
    vessik_suite_test(${suite} "${filter}")
    foreach(case IN LISTS alone)
      vessik_suite_test(${case} ${case})
    endforeach()
  endif()
endforeach()
