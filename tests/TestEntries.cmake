# Turns one test program into CTest entries, at test time (the program is listed with
# --gtest_list_tests, as GoogleTest's own discovery does):
#  - one entry per suite ("Suite.*"), so that start-up is paid once per suite, not per test;
#  - one entry per test for the suites matching ZV_OWN_PROCESS (tests that change process-wide
#    state, or open a window, and need a fresh process);
#  - the suites matching ZV_WINDOW weigh two processors each, so that window tests never run
#    more at once than there are cores while the rest of the run overcommits;
#  - the suites not matching ZV_NOT_QUICK carry the label "quick".
# No skip pattern is set: an entry passes or fails by its exit code alone, and the test main
# fails the program on a failed suite set-up or a skip for any reason but compiled-out assertions.
#
#  - an entry listed in ZV_COSTS_FILE (tests/TestCosts.txt) gets its measured seconds as COST.
# Called by the include file tests/CMakeLists.txt generates for each program, with
# ZV_PROGRAM, ZV_WORKDIR, ZV_OWN_PROCESS, ZV_WINDOW, ZV_LONG, ZV_NOT_QUICK, ZV_COSTS_FILE and
# ZV_CTEST_FILE set.

execute_process(COMMAND "${ZV_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${ZV_WORKDIR}" TIMEOUT 120
                RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${ZV_PROGRAM} failed (${_result}):\n${_output}${_error}")
endif()

get_filename_component(_name "${ZV_PROGRAM}" NAME)
set(_script "")
set(_suite "")
set(_count 0)
string(REPLACE ";" "\\;" _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")

if(NOT ZV_OWN_PROCESS)
  set(ZV_OWN_PROCESS "^$")
endif()
if(NOT ZV_WINDOW)
  set(ZV_WINDOW "^$")
endif()
if(NOT ZV_LONG)
  set(ZV_LONG "^$")
endif()
# Measured costs: "entry seconds" lines; "#" starts a comment. Two parallel lists, since entry
# names hold characters a variable reference cannot.
set(_cost_entries "")
set(_cost_seconds "")
if(ZV_COSTS_FILE AND EXISTS "${ZV_COSTS_FILE}")
  file(STRINGS "${ZV_COSTS_FILE}" _cost_lines REGEX "^[^#].* [0-9]+$")
  foreach(_cost_line IN LISTS _cost_lines)
    if(_cost_line MATCHES "^(.*) ([0-9]+)$")
      list(APPEND _cost_entries "${CMAKE_MATCH_1}")
      list(APPEND _cost_seconds "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
if(NOT ZV_NOT_QUICK)
  set(ZV_NOT_QUICK "^$")
endif()

macro(_zv_entry entry filter)
  string(APPEND _script
         "add_test([==[${entry}]==] [==[${ZV_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${ZV_WORKDIR}]==]")
  if(_suite MATCHES "${ZV_WINDOW}")
    string(APPEND _script " PROCESSORS 2")
  endif()
  # COST: CTest starts the costliest entries first (until its own timings exist), so the long
  # suites do not begin last on a small machine while every core waits for them.
  if(_suite MATCHES "${ZV_LONG}")
    string(APPEND _script " TIMEOUT 2400")
  endif()
  list(FIND _cost_entries "${entry}" _cost_at)
  if(_cost_at GREATER -1)
    list(GET _cost_seconds ${_cost_at} _cost)
    string(APPEND _script " COST ${_cost}")
  elseif(_suite MATCHES "${ZV_LONG}")
    string(APPEND _script " COST 1000")
  endif()
  if(NOT _suite MATCHES "${ZV_NOT_QUICK}")
    string(APPEND _script " LABELS quick")
  endif()
  string(APPEND _script ")\n")
  math(EXPR _count "${_count} + 1")
endmacro()

foreach(_line IN LISTS _lines)
  # "Suite." starts a suite, "  Test" (maybe followed by "  # GetParam() = ...") names a test.
  if(_line MATCHES "^([^ #][^ ]*)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "${ZV_OWN_PROCESS}")
      _zv_entry("${_suite}.*" "${_suite}.*")
    endif()
  elseif(_line MATCHES "^  ([^ #]+)" AND NOT _suite STREQUAL "")
    set(_test "${_suite}.${CMAKE_MATCH_1}")
    if(_suite MATCHES "${ZV_OWN_PROCESS}")
      _zv_entry("${_test}" "${_test}")
    endif()
  endif()
endforeach()
if(_count EQUAL 0)
  string(APPEND _script "add_test([==[${_name}_HAS_NO_TESTS]==] ${_name}_HAS_NO_TESTS)\n")
endif()
file(WRITE "${ZV_CTEST_FILE}" "${_script}")
