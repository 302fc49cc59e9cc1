# The C library exports exactly the functions its header declares, the list cExports.txt
# names: on ELF the dynamic symbol table's defined names, on PE (-DOBJDUMP=...) the DLL's
# export table.
# cmake -DLIBRARY=<path> -DHEADER=<braxen.h> -DEXPECTED=<list> (-DNM=<nm> | -DOBJDUMP=<objdump>)
#       -P checkCExports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BraxenReadExports.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/BraxenExportChecks.cmake)
braxen_read_exports(${LIBRARY} _exported)

# The header's functions: every name declared with BRAXEN_C_API.
file(READ ${HEADER} _header)
string(REGEX MATCHALL "BRAXEN_C_API[ \t\n]+[a-z0-9_]+[ \t\n]+(braxen_[a-z0-9_]+)\\(" _declarations
       "${_header}")
set(_declared "")
foreach(_declaration IN LISTS _declarations)
  string(REGEX REPLACE ".*(braxen_[a-z0-9_]+)\\($" "\\1" _name "${_declaration}")
  list(APPEND _declared "${_name}")
endforeach()

file(STRINGS ${EXPECTED} _expected)
list(SORT _expected)
list(SORT _declared)
set(_failures "")
if(NOT "${_declared}" STREQUAL "${_expected}")
  string(APPEND _failures "the header declares: ${_declared}\nthe list names: ${_expected}\n")
endif()
braxen_compare_exports(_exported _expected _failures)
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
