# Registers a GoogleTest program with CTest, one CTest test per GoogleTest suite. CTest includes
# this file through the TEST_INCLUDE_FILES of each test folder (see arvella_folder_tests), so it runs
# when the tests run, not when the build is configured: it asks the program for its tests
# (--gtest_list_tests) and adds "<program>.<Suite>", which runs "<program> --gtest_filter=<Suite>.*".
# A process per suite instead of one per case: most of a case's time was the start of a process
# under the sanitizers. The list is kept beside the program and asked again only when the program
# or this file has changed.
#
# A program that cannot be listed (missing, crashing, hanging, listing nothing) gets one test,
# "<program>.CannotListTests", that fails and says why. Suites whose tests are all disabled
# (DISABLED_ prefix, such as the entry points that only a parent test starts in a child process)
# are not registered.

# CTest reads its test files under old policies. A function keeps the policies of the place it is
# defined in, so the functions below get current ones (if(... IN_LIST ...) needs them).
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# gtest's closing summary when every test that ran was skipped and nothing failed; CTest then shows
# the suite as skipped. It must end the output: a failed test, a failure outside the tests or a
# sanitizer report after the summary leaves the exit code to decide.
function(arvella_all_skipped_expression out)
  set(line "[^\n]*\n")
  set(${out}
      "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] ${line})+(\n  YOU HAVE [0-9]+ DISABLED TESTS?\n)?\n*$"
      PARENT_SCOPE)
endfunction()

# True (in out) when gtest counts a suite or test of this name as disabled.
function(arvella_is_disabled_name name out)
  if(name MATCHES "^DISABLED_" OR name MATCHES "/DISABLED_")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Lists the suites of program that hold at least one enabled test, in the program's order, into
# suites; or sets why when the program cannot be listed.
function(arvella_list_test_suites program working_directory environment timeout cmake suites why)
  set(${suites} "" PARENT_SCOPE)
  set(${why} "" PARENT_SCOPE)
  if(NOT EXISTS "${program}")
    set(${why} "${program} does not exist (build the tests first)" PARENT_SCOPE)
    return()
  endif()
  # An explicit filter, so a GTEST_FILTER in the environment cannot shorten the list.
  execute_process(COMMAND "${cmake}" -E env ${environment} "${program}" --gtest_list_tests --gtest_filter=*
                  WORKING_DIRECTORY "${working_directory}"
                  TIMEOUT ${timeout}
                  RESULT_VARIABLE result
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    set(${why} "${program} --gtest_list_tests failed (${result}):\n${output}${errors}" PARENT_SCOPE)
    return()
  endif()

  # Only names matter: semicolons and brackets in the parameter comments would upset CMake's lists.
  string(REGEX REPLACE "[][;]" "_" text "${output}")
  string(REPLACE "\n" ";" lines "${text}")
  set(found "")
  set(suite "")
  set(suiteDisabled TRUE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      arvella_is_disabled_name("${suite}" suiteDisabled)
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$" AND NOT suite STREQUAL "" AND NOT suiteDisabled)
      arvella_is_disabled_name("${CMAKE_MATCH_1}" testDisabled)
      if(NOT testDisabled AND NOT suite IN_LIST found)
        list(APPEND found "${suite}")
      endif()
    endif()
  endforeach()
  if(NOT found)
    set(${why} "${program} --gtest_list_tests named no enabled test:\n${output}${errors}" PARENT_SCOPE)
    return()
  endif()
  set(${suites} "${found}" PARENT_SCOPE)
endfunction()

# NAME: the program's target name, the first part of every test name. PROGRAM: its path.
# WORKING_DIRECTORY: where it runs and where the list is kept. ENVIRONMENT: variables for every run.
# TIMEOUT: seconds a suite may take; LIST_TIMEOUT: seconds the listing may take. CMAKE: cmake's path.
function(arvella_add_test_suites)
  cmake_parse_arguments(ARG "" "NAME;PROGRAM;WORKING_DIRECTORY;TIMEOUT;LIST_TIMEOUT;CMAKE" "ENVIRONMENT" ${ARGN})
  set(listFile "${ARG_WORKING_DIRECTORY}/${ARG_NAME}_suites.txt")
  set(unlistedScript "${ARG_WORKING_DIRECTORY}/${ARG_NAME}_unlisted.cmake")
  set(unlistedReason "${ARG_WORKING_DIRECTORY}/${ARG_NAME}_unlisted.txt")

  if("${ARG_PROGRAM}" IS_NEWER_THAN "${listFile}" OR "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" IS_NEWER_THAN "${listFile}")
    file(REMOVE "${listFile}")
    arvella_list_test_suites("${ARG_PROGRAM}" "${ARG_WORKING_DIRECTORY}" "${ARG_ENVIRONMENT}" "${ARG_LIST_TIMEOUT}"
                             "${ARG_CMAKE}" suites why)
    if(NOT why STREQUAL "")
      # One test that fails with the reason, so a broken program never just drops out of the run.
      file(WRITE "${unlistedReason}" "${why}")
      file(WRITE "${unlistedScript}" "file(READ \"${unlistedReason}\" why)\nmessage(FATAL_ERROR \"\${why}\")\n")
      add_test("${ARG_NAME}.CannotListTests" "${ARG_CMAKE}" -P "${unlistedScript}")
      set_tests_properties("${ARG_NAME}.CannotListTests" PROPERTIES WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}")
      return()
    endif()
    list(JOIN suites "\n" text)
    file(WRITE "${listFile}" "${text}\n")
  endif()

  file(STRINGS "${listFile}" suites)
  arvella_all_skipped_expression(allSkipped)
  foreach(suite IN LISTS suites)
    set(test "${ARG_NAME}.${suite}")
    add_test("${test}" "${ARG_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${test}" PROPERTIES
                         WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                         ENVIRONMENT "${ARG_ENVIRONMENT}"
                         TIMEOUT ${ARG_TIMEOUT}
                         SKIP_REGULAR_EXPRESSION "${allSkipped}")
  endforeach()
endfunction()

cmake_policy(POP)
