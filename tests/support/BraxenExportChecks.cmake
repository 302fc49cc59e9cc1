# What the export checks of the C library and of the C++ library share: at configure time the
# tool that reads a library's exports, in the check itself the comparison with the list of
# the names that should be exported. The names themselves come from braxen_read_exports
# (cmake/BraxenReadExports.cmake).

# braxen_export_reader(<var>): the argument that tells a check how to read the library, for
# both platforms on the build host: -DOBJDUMP=<the cross tool chain's objdump> for the DLL,
# -DNM=<nm> for the ELF library.
function(braxen_export_reader var)
  if(WIN32)
    find_program(BRAXEN_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
    set(${var} -DOBJDUMP=${BRAXEN_OBJDUMP} PARENT_SCOPE)
  else()
    find_program(BRAXEN_NM NAMES nm REQUIRED)
    set(${var} -DNM=${BRAXEN_NM} PARENT_SCOPE)
  endif()
endfunction()

# braxen_compare_exports(<exported> <expected> <failures>): where the list variable <exported>,
# sorted, differs from <expected>, sorted, appends to the variable <failures> a line for every
# name not exported, one for every name exported beyond the list, and the two counts.
function(braxen_compare_exports exportedVar expectedVar failuresVar)
  set(_exported "${${exportedVar}}")
  set(_expected "${${expectedVar}}")
  set(_failures "${${failuresVar}}")
  list(SORT _exported)
  list(SORT _expected)
  if(NOT "${_exported}" STREQUAL "${_expected}")
    set(_missing ${_expected})
    list(REMOVE_ITEM _missing ${_exported})
    set(_extra ${_exported})
    list(REMOVE_ITEM _extra ${_expected})
    foreach(_name IN LISTS _missing)
      string(APPEND _failures "not exported: ${_name}\n")
    endforeach()
    foreach(_name IN LISTS _extra)
      string(APPEND _failures "exported beyond the list: ${_name}\n")
    endforeach()
    list(LENGTH _exported _exportedCount)
    list(LENGTH _expected _expectedCount)
    string(APPEND _failures "${_exportedCount} names exported, ${_expectedCount} listed\n")
  endif()
  set(${failuresVar} "${_failures}" PARENT_SCOPE)
endfunction()
