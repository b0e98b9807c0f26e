# Reads the export table of a built DLL (objdump -p) and fails unless every
# name of EXPECTED (a list) is exported, and, when REFUSED (a regular
# expression) is given, no exported name matches it.
#   cmake -DOBJDUMP=... -DLIBRARY=cabrix.dll "-DEXPECTED=_ECFOpenSerial@24;..." [-DREFUSED=@] -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()

# The names of the "[Ordinal/Name Pointer] Table", one a line: "\t[   4] name".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "${LIBRARY} has no export table")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(FIND "${table}" "\n\n" end)
string(SUBSTRING "${table}" 0 ${end} table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exported)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exported "${name}")
endforeach()

set(missing)
foreach(name IN LISTS EXPECTED)
  if(NOT name IN_LIST exported)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from the export table of ${LIBRARY}: ${missing}\nexported: ${exported}")
endif()
if(DEFINED REFUSED)
  set(refused ${exported})
  list(FILTER refused INCLUDE REGEX "${REFUSED}")
  if(refused)
    message(FATAL_ERROR "${LIBRARY} exports names it must not: ${refused}")
  endif()
endif()
message(STATUS "${LIBRARY} exports ${EXPECTED}")
