# Each level's object (level_NAME.cpp's) defines no shared symbol outside its level's namespace,
# nqbench::NAME: an inline function of its kernels, scans or walks that it emitted out of line
# (a weak symbol) under a name that another file defines too would run this level's instructions
# wherever the linker took its copy, on processors without them too. And each that defines
# anything of nqbench's defines some symbol of its namespace: its file named it.
#   cmake -DNM=... -DOBJECTS=a.o|b.o -P level_objects.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  get_filename_component(file "${object}" NAME)
  if(NOT file MATCHES "^level_([a-z0-9]+)\\.cpp\\.o(bj)?$")
    message(FATAL_ERROR "${object} is no level's object")
  endif()
  set(level ${CMAKE_MATCH_1})
  string(LENGTH "${level}" length)
  # The mangled names of nqbench::NAME's entities, and of those local to its functions.
  set(own "^_?_ZZ?N7nqbench${length}${level}[0-9]")
  execute_process(COMMAND ${NM} --defined-only ${object} RESULT_VARIABLE code OUTPUT_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(owned 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-f]+ ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(kind ${CMAKE_MATCH_1})
    set(symbol ${CMAKE_MATCH_2})
    if(symbol MATCHES "${own}")
      math(EXPR owned "${owned} + 1")
    elseif(kind MATCHES "^[WVuv]$" AND NOT symbol MATCHES "^_?(DW\\.ref\\.|_ZT[IS])")
      # (DW.ref.* are the exception tables' references to the C++ runtime, and _ZTI and _ZTS the
      # type information that clang's function sanitizer adds: data, not code; Mach-O's names
      # begin with one more underscore.)
      message(FATAL_ERROR "${object} defines the shared symbol ${symbol} outside nqbench::${level}")
    endif()
  endforeach()
  if(owned EQUAL 0 AND out MATCHES "N7nqbench")
    message(FATAL_ERROR "${object} defines nothing in nqbench::${level}")
  endif()
endforeach()
