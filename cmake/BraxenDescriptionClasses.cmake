# The library's description classes as the build side needs them, all read from their one
# table, source/_descriptionClasses.def.h: the classes (the readExternal fuzz targets), and for
# the export checks the names every description class exports, the internal members its
# header marks, and its entries in the DLL's module-definition file.
set(BRAXEN_DESCRIPTION_TABLE ${CMAKE_CURRENT_LIST_DIR}/../source/_descriptionClasses.def.h)
set(BRAXEN_PUBLIC_HEADERS ${CMAKE_CURRENT_LIST_DIR}/../source/include/braxen)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${BRAXEN_DESCRIPTION_TABLE})
endif()

# braxen_description_classes(<var>): the classes of the table, in its order.
function(braxen_description_classes var)
  file(STRINGS ${BRAXEN_DESCRIPTION_TABLE} _rows REGEX "^BRAXEN_DESCRIPTION_CLASS\\(")
  set(_classes "")
  foreach(_row IN LISTS _rows)
    if(NOT _row MATCHES "^BRAXEN_DESCRIPTION_CLASS\\(([A-Za-z_][A-Za-z0-9_]*), *[A-Za-z0-9_]+\\)$")
      message(FATAL_ERROR "not a row of the description table: ${_row}")
    endif()
    list(APPEND _classes ${CMAKE_MATCH_1})
  endforeach()
  set(${var} ${_classes} PARENT_SCOPE)
endfunction()

# braxen_description_class_exports(<class> <var>): what every description class exports, as
# c++filt writes it: its class identity (classIdentity.h), its tables, the members of
# iStatus2Description it overrides with their virtual thunks, its copy constructor, copy
# assignment, comparison and destructor. Its other constructors and its setters are its own.
function(braxen_description_class_exports class var)
  set(_n "nBRAXEN100::${class}")
  set(_d "~${class}()")
  # Constructors twice (complete and base object), the destructor three times (and deleting),
  # its thunks four times (both, for each of the two virtual bases' tables).
  set(_names
    "VTT for ${_n}" "vtable for ${_n}" "typeinfo for ${_n}"
    "${_n}::___CPPKRLCast(${_n} const*, void**)" "${_n}::___CPPKRLCast(${_n}*, void**)"
    "${_n}::___classID" "${_n}::___myClassImplementation" "${_n}::staticGetClass(int&)"
    "${_n}::${class}(${_n} const&)" "${_n}::${class}(${_n} const&)"
    "${_n}::operator=(${_n} const&)" "${_n}::operator==(${_n} const&) const"
    "${_n}::${_d}" "${_n}::${_d}" "${_n}::${_d}"
    "virtual thunk to ${_n}::${_d}" "virtual thunk to ${_n}::${_d}"
    "virtual thunk to ${_n}::${_d}" "virtual thunk to ${_n}::${_d}")
  foreach(_member "___CPPKRLDynamicCast(void**)" "___CPPKRLDynamicCast(void**) const"
                  "___ORBGetTObject()" "clone(int&) const" "getClass(int&) const"
                  "readExternal(nVELKAN100::iObjectReader&, int&)"
                  "writeExternal(nVELKAN100::iObjectWriter&, int&) const")
    list(APPEND _names "${_n}::${_member}" "virtual thunk to ${_n}::${_member}")
  endforeach()
  set(${var} ${_names} PARENT_SCOPE)
endfunction()

# braxen_description_class_hidden(<class> <var>): "<class>::<member>" for each member its
# header marks BRAXEN_HIDDEN, which the library never exports.
function(braxen_description_class_hidden class var)
  file(STRINGS ${BRAXEN_PUBLIC_HEADERS}/${class}.h _lines REGEX "BRAXEN_HIDDEN")
  set(_names "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "BRAXEN_HIDDEN[^(]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\(")
      list(APPEND _names "${class}::${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${var} ${_names} PARENT_SCOPE)
endfunction()

# braxen_description_class_definition(<class> <var>): the class's lines in braxenu.def when
# its header exports it member by member (class BRAXEN_CLASS_API, braxenExport.h), else
# nothing: a comment naming it, its virtual table, VTT and type information, and the virtual
# thunks of its exported members (the offsets are those of a class derived directly from
# iStatus2Description).
function(braxen_description_class_definition class var)
  file(STRINGS ${BRAXEN_PUBLIC_HEADERS}/${class}.h _declaration
       REGEX "^class BRAXEN_CLASS_API ${class}( |$)")
  if(NOT _declaration)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${class}" _length)
  set(_c "10nBRAXEN100${_length}${class}")
  set(_text "; ${class}\n")
  foreach(_name
    "_ZTVN${_c}E DATA" "_ZTTN${_c}E DATA" "_ZTIN${_c}E DATA"
    "_ZTv0_n24_N${_c}20___CPPKRLDynamicCastEPPv" "_ZTv0_n32_NK${_c}20___CPPKRLDynamicCastEPPv"
    "_ZTv0_n48_N${_c}16___ORBGetTObjectEv" "_ZTv0_n40_NK${_c}5cloneERi"
    "_ZTv0_n40_NK${_c}8getClassERi"
    "_ZTv0_n48_N${_c}12readExternalERN10nVELKAN10013iObjectReaderERi"
    "_ZTv0_n40_NK${_c}13writeExternalERN10nVELKAN10013iObjectWriterERi"
    "_ZTv0_n32_N${_c}D0Ev" "_ZTv0_n32_N${_c}D1Ev" "_ZTv0_n56_N${_c}D0Ev" "_ZTv0_n56_N${_c}D1Ev")
    string(APPEND _text "    ${_name}\n")
  endforeach()
  set(${var} "${_text}" PARENT_SCOPE)
endfunction()
