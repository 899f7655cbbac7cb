# Installs the build into a fresh prefix, then builds and runs an outside consumer against it,
# once through find_package and once through pkg-config, and checks the man page.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DFLAGS=... -DNM=...
#         [-DREADELF=...] [-DEMULATOR=... -DTOOLCHAIN=... -DCXX_TARGET=...] -P check.cmake
# EMULATOR runs the consumers of a cross build; TOOLCHAIN is its toolchain file, and CXX_TARGET
# the target that it names to a compiler that builds for any (clang).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file bin/nqbench include/nqbench/parse/parse.h include/nqbench/passes/passes.h
             include/nqbench/common/bytes.h include/nqbench/common/levels.h share/man/man1/nqbench.1)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(expected "1 0 23 27 34 1\n0 0 0 0\n快速统计: 0 行 (扫描 0 行)\n")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(toolchain "")
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    ${toolchain} -DCMAKE_FIND_ROOT_PATH=${prefix}
    -DCMAKE_EXE_LINKER_FLAGS=${FLAGS})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${emulator} ${WORK_DIR}/consumer/consumer)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "find_package consumer printed:\n${out}\nnot:\n${expected}")
endif()

file(GLOB_RECURSE pc_files ${prefix}/*/nqbench.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run(pkg-config --cflags --libs nqbench)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
set(target "")
if(CXX_TARGET)
  set(target --target=${CXX_TARGET})
endif()
run(${CXX} ${target} -std=c++20 ${flags} ${SOURCE_DIR}/tests/install/consumer/main.cpp ${pc_flags}
    -o ${WORK_DIR}/pc-consumer)
run(${emulator} ${WORK_DIR}/pc-consumer)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "pkg-config consumer printed:\n${out}\nnot:\n${expected}")
endif()

# The page quotes the report's Chinese labels in a UTF-8 locale, and shows their English glosses
# in one without UTF-8; either way without a warning.
# man-db's man has --warnings; the BSDs' and macOS's (mandoc) check a page otherwise.
execute_process(COMMAND man --warnings -l /dev/null RESULT_VARIABLE man_code OUTPUT_QUIET
                ERROR_QUIET)
if(NOT man_code EQUAL 0)
  message(STATUS "man page not checked: this man is not man-db's, which --warnings needs")
  set(locales "")
else()
  set(locales C.UTF-8 C)
endif()
foreach(locale IN LISTS locales)
  set(ENV{LC_ALL} ${locale})
  run(man --warnings -l ${prefix}/share/man/man1/nqbench.1)
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "man page warnings in ${locale}:\n${err}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " page "${out}")
  if(locale STREQUAL C)
    set(label "fast tally: N lines \\(scanned M lines\\)")
  else()
    set(label "快速统计: N 行 \\(扫描 M 行\\)")
  endif()
  if(NOT page MATCHES "${label}")
    message(FATAL_ERROR "the page in ${locale} lacks the label ${label}:\n${out}")
  endif()
endforeach()
# The processor is asked directly: nothing needs the runtime's CPU model (__cpu_model,
# __cpu_indicator_init), which not every runtime links.
run(${NM} ${prefix}/bin/nqbench)
if(out MATCHES "__cpu_model|__cpu_indicator_init|__cpu_features")
  message(FATAL_ERROR "the binary uses the runtime's CPU model")
endif()
# macOS's nm has no -D, and Mach-O symbols begin with one more underscore; its libraries are
# checked on the systems with readelf.
set(u "")
if(CMAKE_HOST_APPLE)
  set(u "_")
endif()
# Nor the C++ runtime, which each run would load: no guard of a static, no personality routine
# (a sanitizer's or fuzzer's runtime may bring both, and its build is not checked).
if(FLAGS STREQUAL "" AND NOT CMAKE_HOST_APPLE)
  run(${NM} -D --undefined-only ${prefix}/bin/nqbench)
  if(out MATCHES "(__cxa_guard_|__gxx_personality|_ZNS|_ZSt|_Zn[wa]|_Zd[la])[A-Za-z0-9_]*")
    message(FATAL_ERROR "the binary uses the C++ runtime: ${CMAKE_MATCH_0}")
  endif()
  # Nor any library but the C library: no C++ runtime, and no libgcc_s.so.1 for a helper of the
  # compiler's such as g++'s __popcountdi2 or __ctzdi2, on any target.
  if(READELF)
    run(${READELF} -h -d ${prefix}/bin/nqbench)
    set(allowed "libc\\.so(\\.[0-9]+)?")
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${out}")
    foreach(library IN LISTS needed)
      if(NOT library MATCHES "\\[(${allowed})\\]$")
        message(FATAL_ERROR "the binary loads more than the C library:\n${out}")
      endif()
    endforeach()
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})

# Every symbol that the library defines for its users lies in namespace nqbench (mangled
# _ZN7nqbench..., or a vtable, type name, guard or local of it), but the sanitizers' and the
# compiler's own: clang's function sanitizer adds the type information of function types.
file(GLOB_RECURSE archives ${BUILD_DIR}/libnqbench.a)
list(GET archives 0 archive)
run(${NM} --defined-only --extern-only ${archive})
string(REPLACE "\n" ";" symbol_lines "${out}")
foreach(symbol_line IN LISTS symbol_lines)
  if(symbol_line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    set(symbol ${CMAKE_MATCH_1})
    if(NOT symbol MATCHES "^${u}_Z(TV|TI|TS|GV|Z|GVZ)?N7nqbench"
       AND NOT symbol MATCHES "^${u}_ZT[IS]F"
       AND NOT symbol MATCHES "^(__asan|___asan|__odr_asan|__sancov|__ubsan|DW\\.ref\\.)"
       AND NOT symbol MATCHES "^__x86\\.get_pc_thunk\\.")
      message(FATAL_ERROR "the library defines ${symbol} outside namespace nqbench")
    endif()
  endif()
endforeach()
