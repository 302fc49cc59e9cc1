# Runs the writer, then the reader on its stream with ARGUMENTS, and compares what the reader
# prints with the file EXPECTED; the stream goes through the file STREAM. EMULATOR and
# ARGUMENTS are lists with "|" between items.
#   cmake -DEMULATOR=... -DWRITER=... -DREADER=... -DARGUMENTS=... -DSTREAM=... -DEXPECTED=...
#         -P compareMessages.cmake
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _arguments "${ARGUMENTS}")
execute_process(COMMAND ${_emulator} ${WRITER} --out ${STREAM} RESULT_VARIABLE _written)
if(NOT _written EQUAL 0)
  message(FATAL_ERROR "roundtrip_writer failed: ${_written}")
endif()
execute_process(COMMAND ${_emulator} ${READER} ${_arguments} ${STREAM}
                OUTPUT_VARIABLE _actual RESULT_VARIABLE _read)
if(NOT _read EQUAL 0)
  message(FATAL_ERROR "roundtrip_reader ${_arguments} failed: ${_read}")
endif()
string(REPLACE "\r\n" "\n" _actual "${_actual}")
file(READ ${EXPECTED} _expected)
if(NOT _actual STREQUAL _expected)
  message(FATAL_ERROR "roundtrip_reader ${_arguments} prints other than ${EXPECTED}:\n${_actual}")
endif()
