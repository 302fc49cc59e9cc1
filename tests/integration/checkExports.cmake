# Checks the exports of the library: every name of its interface is exported, no internal
# name is, and nothing outside namespace nBRAXEN100 is. On ELF it reads the dynamic symbol
# table; on PE (-DOBJDUMP=...) the DLL's export table, where the internal-name check is left
# out: every member of an exported class is exported there (BRAXEN_HIDDEN has no effect).
# cmake -DLIBRARY=<path> -DCXXFILT=<c++filt> (-DNM=<nm> | -DOBJDUMP=<objdump>) -P checkExports.cmake
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE _dump RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # The names follow the "[Ordinal/Name Pointer] Table" line, one "[ n] name" a line.
  string(REPLACE ";" "\\;" _dump "${_dump}")
  string(REPLACE "\n" ";" _dumpLines "${_dump}")
  set(_table "")
  set(_inTable FALSE)
  foreach(_line IN LISTS _dumpLines)
    if(_line MATCHES "\\[Ordinal/Name Pointer\\] Table")
      set(_inTable TRUE)
    elseif(_inTable AND _line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      string(APPEND _table "${CMAKE_MATCH_1}\n")
    elseif(_inTable)
      break()
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_table}" COMMAND ${CXXFILT}
                  OUTPUT_VARIABLE _symbols)
  # A 64-bit integer is long long on Windows.
  set(_i64 "long long")
  set(_u64 "unsigned long long")
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} COMMAND ${CXXFILT}
                  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  set(_i64 "long")
  set(_u64 "unsigned long")
endif()
string(REPLACE "\n" ";" _lines "${_symbols}")

set(_required
  "nBRAXEN100::getCurrentVersion(int&)"
  "nBRAXEN100::getOldestCompatibleVersion(int&)"
  "nBRAXEN100::compareVersion(tSSVersion const&, tSSVersion const&, int&, char const*)"
  "nBRAXEN100::convertToWideString(int, nDRAVIK100::tStatus2&)"
  "nBRAXEN100::convertToWideString(unsigned int, nDRAVIK100::tStatus2&)"
  "nBRAXEN100::convertToWideString(${_u64}, nDRAVIK100::tStatus2&)"
  "nBRAXEN100::convertToWideString(double, nDRAVIK100::tStatus2&)"
  "nBRAXEN100::itoa(char*, unsigned int, unsigned int)"
  "nBRAXEN100::itoa(char*, ${_u64}, unsigned int)"
  "nBRAXEN100::itoa(char*, ${_i64}, unsigned int)"
  "nBRAXEN100::paditoa(char*, unsigned int, unsigned int, unsigned int)"
  "nBRAXEN100::xitoa(char*, unsigned int, unsigned int)"
  "nBRAXEN100::xitoa(char*, ${_u64}, unsigned int)"
  "nBRAXEN100::xitoa(char*, ${_i64}, unsigned int)"
  "nBRAXEN100::getTokenCount(char const*)"
  "nBRAXEN100::tokenizeString("
  "nBRAXEN100::convertGUIDToSSGUID("
  "nBRAXEN100::convertSSGUIDToGUID("
  "nBRAXEN100::getKeelDeviceFromGuid(tSSGUID const&"
  "nBRAXEN100::getKeelDeviceFromGuid(nVELKAN100::tGUID const&"
  "nBRAXEN100::getGuidFromKeelDevice(iDevice*, nBRAXEN100::tGuidSelector, tSSGUID&"
  "nBRAXEN100::getGuidFromKeelDevice(iDevice*, nBRAXEN100::tGuidSelector, nVELKAN100::tGUID&"
  "nBRAXEN100::setGuidForDevice(iDevice*, nBRAXEN100::tGuidSelector, tSSGUID const&"
  "nBRAXEN100::setGuidForDevice(iDevice*, nBRAXEN100::tGuidSelector, nVELKAN100::tGUID const&"
  "nBRAXEN100::setSerialsForDeviceWithGUID("
  "nBRAXEN100::iVariantData::___classID"
  "nBRAXEN100::iVariantData::staticGetClass(int&)"
  "nBRAXEN100::iVariantData::___CPPKRLDynamicCast(void**)"
  "nBRAXEN100::iVariantData::___CPPKRLCast(nBRAXEN100::iVariantData const*, void**)"
  "nBRAXEN100::iVariantData::~iVariantData()"
)
foreach(_class tGenericStatusDescription tGenericStatusDescriptionWithF64
               tConflictingAttributesStatusDescription tDeviceGUIDStatusDescription)
  foreach(_member "___classID" "staticGetClass(int&)" "getClass(int&) const"
                  "___CPPKRLDynamicCast(void**)" "___CPPKRLDynamicCast(void**) const"
                  "___ORBGetTObject()" "clone(int&) const" "writeExternal(" "readExternal(")
    list(APPEND _required "nBRAXEN100::${_class}::${_member}")
  endforeach()
endforeach()
foreach(_type "int" "unsigned int" "${_u64}" "double" "nSTL::basic_string<char16_t> ")
  foreach(_member "___classID" "___myClassImplementation" "initialize(" "writeExternal("
                  "readExternal(" "___CPPKRLDynamicCast(void**)")
    list(APPEND _required "nBRAXEN100::tVariantAttributeData<${_type}>::${_member}")
  endforeach()
endforeach()

# Internal names: module state and phases, status helpers, class machinery helpers, the
# narrow conversions, the companion's handles, the value classes' internal identity members.
set(_forbidden
  "moduleLoaded" "moduleStarted" "modulePath" "modulePhaseDispatch" "moduleEntry"
  "checkDependencyVersions" "raiseStatus" "assignStatus" "statusCodeName" "cachedClass"
  "destroyByClass" "destroyWithLocalStatus" "classFactory" "classDeleter" "abstractClass"
  "convertNarrowToWideString" "_getKeelDeviceFromGuid" "_kernelCompanionLib" "_socketDispatch"
  "_loadKernelCompanion" "_unloadKernelCompanion" "_queryModuleFilePath"
  "tConflictingAttributesStatusDescription::_copy" "tConflictingAttributesStatusDescription::_setValue"
  "tConflictingAttributesStatusDescription::_appendPair" "tDeviceGUIDStatusDescription::_copy"
)
foreach(_type "int" "unsigned int" "${_u64}" "double" "nSTL::basic_string<char16_t> ")
  foreach(_member "::getClass(" "::staticGetClass(" "::___ORBGetTObject(")
    list(APPEND _forbidden "tVariantAttributeData<${_type}>${_member}")
  endforeach()
endforeach()

set(_failures "")
foreach(_name IN LISTS _required)
  string(FIND "${_symbols}" "${_name}" _at)
  if(_at EQUAL -1)
    string(APPEND _failures "not exported: ${_name}\n")
  endif()
endforeach()
if(OBJDUMP)
  set(_forbidden "")
endif()
foreach(_line IN LISTS _lines)
  foreach(_name IN LISTS _forbidden)
    string(FIND "${_line}" "${_name}" _at)
    if(NOT _at EQUAL -1)
      string(APPEND _failures "internal name exported: ${_line}\n")
    endif()
  endforeach()
  # "<address> <type> <name>": every defined name belongs to the library's namespace.
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" _name "${_line}")
  # Beside the library's own names: the linker's section markers, what a sanitizer build adds
  # (__odr_asan...), and inline variables of the standard library's headers.
  if(_name AND NOT _name MATCHES "nBRAXEN100::"
     AND NOT _name MATCHES "^_(init|fini|edata|end|_bss_start)$"
     AND NOT _name MATCHES "^__(odr_asan|asan|ubsan|sanitizer)" AND NOT _name MATCHES "^std::")
    string(APPEND _failures "foreign name exported: ${_line}\n")
  endif()
endforeach()
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
