# The files compiled for a level's processors (AVX2, and SSE2 and NEON on 32-bit targets) define
# no symbol that the linker may take for another file's copy: an inline function emitted there
# (a weak symbol) would run that level's instructions wherever the linker picked it, on
# processors without them too.
#   cmake -DNM=... -DOBJECTS=a.o|b.o -P avx2_objects.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} --defined-only ${object} RESULT_VARIABLE code OUTPUT_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    # (DW.ref.* are the exception tables' references to the C++ runtime, and _ZTI and _ZTS the
    # type information that clang's function sanitizer adds: data, not code; Mach-O's names
    # begin with one more underscore.)
    if(line MATCHES "^[0-9a-f]+ [WVuv] (.+)$")
      set(symbol ${CMAKE_MATCH_1})
      if(NOT symbol MATCHES "^_?(DW\\.ref\\.|_ZT[IS])")
        message(FATAL_ERROR "${object} defines the shared symbol ${symbol}")
      endif()
    endif()
  endforeach()
endforeach()
