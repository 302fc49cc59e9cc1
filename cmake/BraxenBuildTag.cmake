# The version record and the module's build tag, generated from project()'s version and the
# phase and build set beside it (BRAXEN_VERSION_PHASE, BRAXEN_VERSION_BUILD):
#
#   <build>/codegen/include/braxen/versionRecord.h   public and installed: the version's
#                                                    fields, value and text
#   <build>/codegen/version.h                        the library's own: the build tag
#
# The build tag is the version text, the build date and time, and the build path
# module/platform/processor/tool set/configuration, separated by single blanks. The date and
# time are UTC; when SOURCE_DATE_EPOCH is set they are that moment rather than the
# configure's (string(TIMESTAMP) reads the variable), so two builds of one commit with one
# SOURCE_DATE_EPOCH carry the same tag.

# The value's fields and their widths: major 31-24, minor 23-20, update 19-16, phase 15-12,
# build 11-0. A field that does not fit would silently change another.
foreach(_field MAJOR:255 MINOR:15 PATCH:15)
  string(REPLACE ":" ";" _field ${_field})
  list(GET _field 0 _name)
  list(GET _field 1 _limit)
  if(PROJECT_VERSION_${_name} GREATER _limit)
    message(FATAL_ERROR "braxen's version ${PROJECT_VERSION}: the ${_name} number is above ${_limit}")
  endif()
endforeach()
if(BRAXEN_VERSION_PHASE GREATER 15 OR BRAXEN_VERSION_BUILD GREATER 4095)
  message(FATAL_ERROR "braxen's phase ${BRAXEN_VERSION_PHASE} or build ${BRAXEN_VERSION_BUILD}"
                      " is out of range (0-15, 0-4095)")
endif()
math(EXPR BRAXEN_VERSION_VALUE
     "(${PROJECT_VERSION_MAJOR} << 24) | (${PROJECT_VERSION_MINOR} << 20) | (${PROJECT_VERSION_PATCH} << 16) | (${BRAXEN_VERSION_PHASE} << 12) | ${BRAXEN_VERSION_BUILD}"
     OUTPUT_FORMAT HEXADECIMAL)
# Written as eight upper-case digits, as the value is written everywhere else.
string(SUBSTRING ${BRAXEN_VERSION_VALUE} 2 -1 _digits)
string(TOUPPER ${_digits} _digits)
string(REPEAT "0" 8 _zeros)
string(PREPEND _digits ${_zeros})
string(LENGTH ${_digits} _length)
math(EXPR _start "${_length} - 8")
string(SUBSTRING ${_digits} ${_start} 8 _digits)
set(BRAXEN_VERSION_VALUE "0x${_digits}")
# The text as tSSVersion::toString writes it: phases 0-3 "d", 4-7 "a", 8-11 "b", 12-15 "f".
math(EXPR _phaseGroup "${BRAXEN_VERSION_PHASE} / 4")
string(SUBSTRING "dabf" ${_phaseGroup} 1 _phaseLetter)
set(BRAXEN_VERSION_TEXT "${PROJECT_VERSION}${_phaseLetter}${BRAXEN_VERSION_BUILD}")

string(TIMESTAMP BRAXEN_BUILD_DATE "%Y/%m/%d" UTC)
string(TIMESTAMP BRAXEN_BUILD_TIME "%H:%M:%S" UTC)
if(WIN32)
  set(BRAXEN_TAG_PLATFORM "win64")
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" BRAXEN_TAG_PLATFORM)
endif()
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" BRAXEN_TAG_PROCESSOR)
string(TOLOWER "${CMAKE_CXX_COMPILER_ID}${CMAKE_CXX_COMPILER_VERSION}" BRAXEN_TAG_TOOLSET)
if(CMAKE_BUILD_TYPE)
  string(TOLOWER "${CMAKE_BUILD_TYPE}" BRAXEN_TAG_CONFIGURATION)
else()
  set(BRAXEN_TAG_CONFIGURATION "default")
endif()
set(BRAXEN_BUILD_TAG "${BRAXEN_VERSION_TEXT} ${BRAXEN_BUILD_DATE} ${BRAXEN_BUILD_TIME} braxenu/${BRAXEN_TAG_PLATFORM}/${BRAXEN_TAG_PROCESSOR}/${BRAXEN_TAG_TOOLSET}/${BRAXEN_TAG_CONFIGURATION}")

set(BRAXEN_GENERATED_INCLUDEDIR ${PROJECT_BINARY_DIR}/codegen/include)
configure_file(${PROJECT_SOURCE_DIR}/codegen/versionRecord.h.in
               ${BRAXEN_GENERATED_INCLUDEDIR}/braxen/versionRecord.h @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/codegen/version.h.in ${PROJECT_BINARY_DIR}/codegen/version.h
               @ONLY)
