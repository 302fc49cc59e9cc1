# braxen_existing_sources(<var> <files...>): the files of the list that exist, in list order,
# so a family can be listed before its first file is written.
function(braxen_existing_sources var)
  set(_existing)
  foreach(_file IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_file})
      list(APPEND _existing ${_file})
    endif()
  endforeach()
  if(NOT _existing)
    set(_existing ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set(${var} ${_existing} PARENT_SCOPE)
endfunction()
