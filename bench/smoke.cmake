# One smoke run of a benchmark program (ctest): every benchmark once at its smallest
# size; the program must end with status 0 and no run may report an error.
#   cmake -DPROGRAM=... -DSUMMARY=... -DOUT=....json -P smoke.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env VARNEL_BENCH_SMOKE=1
                        ${PROGRAM} --benchmark_out=${OUT} --benchmark_out_format=json
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
execute_process(COMMAND ${SUMMARY} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a benchmark of ${PROGRAM} reported an error (${OUT})")
endif()
