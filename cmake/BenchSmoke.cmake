# With the tests, every benchmark also gets a smoke run in ctest (label "bench"): a tiny size, run
# through bench/run-smoke, which passes when the benchmark exits with 0 and prints a line matching
# each EXPECT pattern (its ratios, and the counts that show the work was right) and none matching
# a REJECT pattern. Speed is never judged; the runs keep the benchmarks building and working.
#   qv_add_bench_smoke(NAME <test> [TIMEOUT <s>] EXPECT <regex>... [REJECT <regex>...]
#                      [ENVIRONMENT <var=value>...] COMMAND <program> [<arg>...])
# Patterns are extended regular expressions (grep -E) and must not hold a semicolon.
function(qv_add_bench_smoke)
  if(NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "" "NAME;TIMEOUT" "EXPECT;REJECT;ENVIRONMENT;COMMAND" ${ARGN})
  set(checks)
  foreach(pattern IN LISTS S_EXPECT)
    list(APPEND checks --expect "${pattern}")
  endforeach()
  foreach(pattern IN LISTS S_REJECT)
    list(APPEND checks --reject "${pattern}")
  endforeach()
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 300)
  endif()
  add_test(NAME ${S_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/bench/run-smoke ${checks} -- ${S_COMMAND})
  set_tests_properties(${S_NAME} PROPERTIES
    LABELS bench TIMEOUT ${S_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${S_ENVIRONMENT}")
endfunction()
