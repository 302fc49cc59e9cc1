# A consumer compiled below C++20 is stopped by braxen's own message, before anything else
# fails: each header of the list is compiled alone at -std=c++17, and the first error the
# compiler reports must be that message.
# cmake -DCOMPILER=<c++> -DINCLUDES=<folders> -DHEADERS=<headers> -DWORK=<folder>
#       -P checkOlderStandard.cmake
set(_message "braxen needs C\\+\\+20 or later")
set(_flags)
foreach(_include IN LISTS INCLUDES)
  list(APPEND _flags -I${_include})
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(_failures "")
foreach(_header IN LISTS HEADERS)
  string(MAKE_C_IDENTIFIER "${_header}" _name)
  file(WRITE ${WORK}/${_name}.cpp "#include <${_header}>\n")
  execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only ${_flags} ${WORK}/${_name}.cpp
                  RESULT_VARIABLE _result ERROR_VARIABLE _errors OUTPUT_QUIET)
  string(REGEX MATCH "[^\n]*error[^\n]*" _first "${_errors}")
  if(_result EQUAL 0)
    string(APPEND _failures "<${_header}> compiles at -std=c++17\n")
  elseif(NOT _first MATCHES "${_message}")
    string(APPEND _failures "<${_header}>: the first error is not braxen's: ${_first}\n")
  endif()
endforeach()
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
