# Included by CTest before the tests run (tests/CMakeLists.txt sets the
# suite_ variables): asks a program for this architecture's vector levels
# (its refusal of a PUZZLESUITE_CPU that names none lists them, from the
# programs' one list, runframe/cpu.cpp) and adds, for each level below
# the widest (the plain runs take that one where the processor has it),
# a level run of each binary that marks suites to run at every level.
# Where the program cannot be asked, one failing test says so.
if(suite_wine_start)
  # Wine's server started apart from CTest's streams, as the tests' own.
  execute_process(COMMAND ${suite_wine_start} INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
endif()
set(ENV{PUZZLESUITE_CPU} "no-such-level")
execute_process(COMMAND ${suite_emulator} ${suite_asking} --version INPUT_FILE /dev/null
                OUTPUT_FILE ${suite_scratch}/levels.out ERROR_FILE ${suite_scratch}/levels.err)
unset(ENV{PUZZLESUITE_CPU})
file(READ ${suite_scratch}/levels.err suite_refusal)
if(NOT suite_refusal MATCHES "\\(levels: ([^)]*)\\)")
  add_test(level_runs ${CMAKE_COMMAND} -E echo "the levels could not be asked of ${suite_asking}: ${suite_refusal}")
  set_tests_properties(level_runs PROPERTIES PASS_REGULAR_EXPRESSION "^$")
  return()
endif()
string(REPLACE ", " ";" suite_levels "${CMAKE_MATCH_1}")
list(POP_BACK suite_levels)
if(suite_levels_sanitized AND suite_levels)
  set(suite_levels portable)
endif()
foreach(suite_level IN LISTS suite_levels)
  foreach(suite_entry IN LISTS suite_level_files)
    string(REGEX MATCH "^([^=]+)=(.+)$" suite_pair "${suite_entry}")
    set(suite_name level_${suite_level}/${CMAKE_MATCH_1})
    add_test(${suite_name} ${suite_emulator} ${CMAKE_MATCH_2})
    set_tests_properties(${suite_name} PROPERTIES
                         ENVIRONMENT "PUZZLESUITE_CPU=${suite_level};SUITE_LEVEL_RUN=1"
                         TIMEOUT 1200)
    if(suite_wine_start)
      set_tests_properties(${suite_name} PROPERTIES FIXTURES_REQUIRED emulator)
    endif()
  endforeach()
endforeach()
