# Checks the exports of the library against libraryExports.txt, the same list for both
# platforms: the exported names of namespace nBRAXEN100, demangled, one a line, sorted, a
# 64-bit integer written "long". Also: no internal name is exported, and nothing outside the
# namespace. On ELF it reads the dynamic symbol table, on PE (-DOBJDUMP=...) the DLL's export
# table. Each format has one kind of table name of its own, left out of the comparison: ELF
# exports the type information's name strings (PE compares type information by name text),
# PE exports the construction virtual tables of a class exported as a whole.
# The names every description class exports come from the table of the description classes
# (cmake/BraxenDescriptionClasses.cmake) and are left out of the list; so are the internal
# members their headers mark. The table also gives the description classes' entries of the
# DLL's module-definition file (DEFINITION), which are checked on both platforms.
# cmake -DLIBRARY=<path> -DEXPECTED=<list> -DDEFINITION=<braxenu.def> -DCXXFILT=<c++filt>
#       (-DNM=<nm> | -DOBJDUMP=<objdump>) -P checkExports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BraxenReadExports.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/BraxenExportChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BraxenDescriptionClasses.cmake)
braxen_description_classes(_descriptions)
braxen_read_exports(${LIBRARY} _mangled)
list(JOIN _mangled "\n" _table)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_table}" COMMAND ${CXXFILT}
                OUTPUT_VARIABLE _symbols)
if(OBJDUMP)
  # A 64-bit integer is long long on Windows.
  string(REPLACE "long long" "long" _symbols "${_symbols}")
endif()
string(REPLACE "\n" ";" _lines "${_symbols}")

# Internal names: module state and phases, status helpers, class machinery helpers, the
# narrow conversions, the companion's handles, the description classes' hidden members, the
# value classes' internal identity members.
set(_forbidden
  "moduleLoaded" "moduleStarted" "modulePath" "modulePhaseDispatch" "moduleEntry"
  "checkDependencyVersions" "raiseStatus" "assignStatus" "statusCodeName" "cachedClass"
  "destroyByClass" "destroyWithLocalStatus" "classFactory" "classDeleter" "abstractClass"
  "convertNarrowToWideString" "_getKeelDeviceFromGuid" "_kernelCompanionLib" "_socketDispatch"
  "_loadKernelCompanion" "_unloadKernelCompanion" "_queryModuleFilePath"
)
foreach(_class IN LISTS _descriptions)
  braxen_description_class_hidden(${_class} _hidden)
  list(APPEND _forbidden ${_hidden})
endforeach()
foreach(_type "int" "unsigned int" "unsigned long" "double" "nSTL::basic_string<char16_t> ")
  foreach(_member "::getClass(" "::staticGetClass(" "::___ORBGetTObject(")
    list(APPEND _forbidden "tVariantAttributeData<${_type}>${_member}")
  endforeach()
endforeach()

set(_failures "")
set(_exported "")
foreach(_line IN LISTS _lines)
  foreach(_name IN LISTS _forbidden)
    string(FIND "${_line}" "${_name}" _at)
    if(NOT _at EQUAL -1)
      string(APPEND _failures "internal name exported: ${_line}\n")
    endif()
  endforeach()
  # Every defined name belongs to the library's namespace.
  set(_name "${_line}")
  if(_name MATCHES "nBRAXEN100::"
     AND NOT _name MATCHES "^(typeinfo name for|construction vtable for) ")
    list(APPEND _exported "${_name}")
  endif()
  # Beside the library's own names: the linker's section markers, what a sanitizer build adds
  # (__odr_asan...), and inline variables of the standard library's headers.
  if(_name AND NOT _name MATCHES "nBRAXEN100::"
     AND NOT _name MATCHES "^_(init|fini|edata|end|_bss_start)$"
     AND NOT _name MATCHES "^__(odr_asan|asan|ubsan|sanitizer)" AND NOT _name MATCHES "^std::")
    string(APPEND _failures "foreign name exported: ${_line}\n")
  endif()
endforeach()

file(STRINGS ${EXPECTED} _expected)
foreach(_class IN LISTS _descriptions)
  braxen_description_class_exports(${_class} _classExports)
  list(APPEND _expected ${_classExports})
endforeach()
braxen_compare_exports(_exported _expected _failures)
# The module-definition file begins with the entries of the description classes exported
# member by member, in the order of the table, and names no other description class.
file(READ ${DEFINITION} _definition)
set(_entries "")
foreach(_class IN LISTS _descriptions)
  braxen_description_class_definition(${_class} _classEntries)
  string(APPEND _entries "${_classEntries}")
  if(NOT _classEntries)
    string(LENGTH "${_class}" _length)
    string(FIND "${_definition}" "10nBRAXEN100${_length}${_class}" _at)
    if(NOT _at EQUAL -1)
      string(APPEND _failures "${DEFINITION} names ${_class}, which is exported as a whole\n")
    endif()
  endif()
endforeach()
string(FIND "${_definition}" "\nEXPORTS\n${_entries}" _at)
if(_at EQUAL -1)
  string(APPEND _failures "${DEFINITION} does not begin its exports with\n${_entries}")
endif()

if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
