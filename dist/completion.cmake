# Writes a program's bash completion as the program prints it from its table of options:
# cmake -DPROGRAM=<program> -DOUTPUT=<file> [-DEMULATOR=<runner of a cross build>] -P completion.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --bash-completion OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${PROGRAM} --bash-completion failed: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
