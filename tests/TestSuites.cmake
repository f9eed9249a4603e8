# One CTest test per GoogleTest suite, named "Suite.*", running that suite in one process; each
# test the SLOW filter picks is a test of its own, named "Suite.Test" and labelled `slow`. A
# sanitizer build spends most of a short test's time starting the program, so one process per
# test made the quick loop five times slower than the program run once. A failing suite's output
# names its failing tests.
#
#   talvor_add_test_suites(<target> [SLOW <gtest filter>] [PROPERTIES <name> <value>...]
#                          [SLOW_PROPERTIES <name> <value>...])
#
# The program is asked for its tests when ctest runs (as gtest_discover_tests' PRE_TEST mode
# does), and again only after it or this set-up changed. PROPERTIES apply to every test made,
# SLOW_PROPERTIES to the slow ones besides.
set(TALVOR_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

if(DEFINED TALVOR_SUITES_PROGRAM)
  # Included by ctest: list the program's tests and write the add_test lines once per build.
  function(talvor_list_tests program filter out)
    execute_process(COMMAND "${program}" --gtest_list_tests "--gtest_filter=${filter}"
      OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program} could not list its tests (${status}):\n${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(tests "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE " *#.*" "" line "${line}")  # "  # GetParam() = ..." of value-parameterized tests
      if(line MATCHES "^  (.+)$")
        list(APPEND tests "${suite}${CMAKE_MATCH_1}")
      elseif(line MATCHES "^([^ ].*\\.)$")
        set(suite "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(${out} "${tests}" PARENT_SCOPE)
  endfunction()

  function(talvor_write_suites program slow properties slow_properties out_file)
    set(text "")
    set(quick_filter "*")
    if(slow)
      set(quick_filter "*-${slow}")
      # The slow ones first: without costs from an earlier run, ctest starts tests in this order.
      talvor_list_tests("${program}" "${slow}" slow_tests)
      foreach(test IN LISTS slow_tests)
        string(APPEND text "add_test([==[${test}]==] [==[${program}]==] [==[--gtest_filter=${test}]==])\n"
          "set_tests_properties([==[${test}]==] PROPERTIES LABELS slow ${properties} ${slow_properties})\n")
      endforeach()
    endif()
    talvor_list_tests("${program}" "${quick_filter}" quick_tests)
    set(suites "")
    foreach(test IN LISTS quick_tests)
      string(REGEX REPLACE "\\.[^.]*$" "" suite "${test}")
      list(APPEND suites "${suite}")
    endforeach()
    list(REMOVE_DUPLICATES suites)
    foreach(suite IN LISTS suites)
      set(filter "${suite}.*")
      if(slow)
        set(filter "${suite}.*-${slow}")
      endif()
      string(APPEND text "add_test([==[${suite}.*]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n")
      if(properties)
        string(APPEND text "set_tests_properties([==[${suite}.*]==] PROPERTIES ${properties})\n")
      endif()
    endforeach()
    file(WRITE "${out_file}" "${text}")
  endfunction()

  if(NOT EXISTS "${TALVOR_SUITES_PROGRAM}")
    add_test("${TALVOR_SUITES_TARGET}_NOT_BUILT" "${TALVOR_SUITES_TARGET}_NOT_BUILT")
  else()
    set(stale FALSE)
    foreach(source "${TALVOR_SUITES_PROGRAM}" "${TALVOR_SUITES_INCLUDE}" "${CMAKE_CURRENT_LIST_FILE}")
      if("${source}" IS_NEWER_THAN "${TALVOR_SUITES_FILE}")  # also when the list is missing
        set(stale TRUE)
      endif()
    endforeach()
    if(stale)
      talvor_write_suites("${TALVOR_SUITES_PROGRAM}" "${TALVOR_SUITES_SLOW}" "${TALVOR_SUITES_PROPERTIES}"
        "${TALVOR_SUITES_SLOW_PROPERTIES}" "${TALVOR_SUITES_FILE}")
    endif()
    include("${TALVOR_SUITES_FILE}")
  endif()
  return()
endif()

function(talvor_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SLOW" "PROPERTIES;SLOW_PROPERTIES")
  # Each property name and value as a bracket argument, so that "=" and ";" survive the round trip.
  foreach(kind properties slow_properties)
    string(TOUPPER ${kind} upper)
    set(${kind} "")
    foreach(item IN LISTS arg_${upper})
      string(APPEND ${kind} " [=[${item}]=]")
    endforeach()
  endforeach()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TALVOR_SUITES_TARGET [==[${target}]==])
set(TALVOR_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(TALVOR_SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(TALVOR_SUITES_SLOW [==[${arg_SLOW}]==])
set(TALVOR_SUITES_PROPERTIES [==[${properties}]==])
set(TALVOR_SUITES_SLOW_PROPERTIES [==[${slow_properties}]==])
set(TALVOR_SUITES_INCLUDE [==[${include_file}]==])
include([==[${TALVOR_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
