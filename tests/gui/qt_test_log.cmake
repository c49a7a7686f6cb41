# Runs a Qt test program under Wine and prints its log: a Windows program without a console
# window sends Qt's test log to the debugger, so ctest would show nothing of a failure.
#   cmake -DWINE=... -DPROGRAM=... -DLOG=... -P qt_test_log.cmake
file(REMOVE ${LOG})
execute_process(COMMAND ${WINE} ${PROGRAM} -o Z:${LOG},txt RESULT_VARIABLE status)
if(EXISTS ${LOG})
  file(READ ${LOG} log)
  message("${log}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${status}")
endif()
