# Fails when the Windows program does not read a format whose library the
# Windows build made from Debian's sources (cmake/windows_libraries.cmake):
# a library built but not linked in would leave the format refused.
#   cmake -DEMULATOR=wine -DPROGRAM=qorvalen.exe -DFORMATS="bzip2;xz;zstd" -P windows_formats.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --version failed (${status})")
endif()
if(NOT version MATCHES "reads compressed tables: ([^\r\n]*)")
  message(FATAL_ERROR "${PROGRAM} --version names no formats read: ${version}")
endif()
string(REPLACE ", " ";" read "${CMAKE_MATCH_1}")
foreach(format IN LISTS FORMATS)
  if(NOT format IN_LIST read)
    message(SEND_ERROR "${PROGRAM} does not read ${format}, whose library was built for it: it reads ${CMAKE_MATCH_1}")
  endif()
endforeach()
