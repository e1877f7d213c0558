# Test and benchmark programs compile in unity batches over one precompiled
# header: the GoogleTest and standard headers that nearly every test parses
# are read once per batch instead of once per source, and the templates they
# instantiate are compiled once per batch.
#
# Each test or benchmark source keeps its own names inside a namespace named
# after the file (a batch shares one anonymous namespace), and a source that
# must stay alone says why beside its SKIP_UNITY_BUILD_INCLUSION.

option(QV_UNITY_BUILD "Compile test and benchmark programs in unity batches" ON)
set(QV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of a test or benchmark program")
# -Og compiles the test code (mostly gtest macros and tables) in four fifths
# of -O1's time and keeps the small helpers inlined for the tests' own loops.
set(QV_TEST_OPTIMIZE -Og CACHE STRING "Optimization of the test programs' own code")

set(QV_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <random> <set> <sstream> <string> <utility> <vector>)
set(QV_BENCH_PCH_HEADERS
  <benchmark/benchmark.h>
  <algorithm> <cmath> <cstdint> <functional> <memory> <random> <string> <vector>)

# qv_batch_program(<target> TEST|BENCH [OPTIMIZE <flag>] [HEADERS <header>...])
# OPTIMIZE: a test program whose own code runs costly oracles keeps this
# level instead of QV_TEST_OPTIMIZE.
# HEADERS: the program's own widely included headers, added to the
# precompiled header.
function(qv_batch_program target kind)
  cmake_parse_arguments(ARG "" "OPTIMIZE" "HEADERS" ${ARGN})
  if(kind STREQUAL "TEST")
    set(headers ${QV_TEST_PCH_HEADERS})
  elseif(kind STREQUAL "BENCH")
    set(headers ${QV_BENCH_PCH_HEADERS})
  else()
    message(FATAL_ERROR "qv_batch_program: kind is TEST or BENCH, not ${kind}")
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${ARG_HEADERS})
  if(kind STREQUAL "TEST")
    # The test programs' own code needs no -O2, and the libraries under test
    # keep theirs.
    if(ARG_OPTIMIZE)
      target_compile_options(${target} PRIVATE ${ARG_OPTIMIZE})
    else()
      target_compile_options(${target} PRIVATE ${QV_TEST_OPTIMIZE})
    endif()
  endif()
  # A batch includes its sources, so gcc takes their anonymous-namespace types
  # for a header's and warns of linkage that cannot clash here.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  if(QV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The libraries' sources are short and most of their compile time is parsing
# the standard headers and the foundation's core; those are precompiled once.
set(QV_LIBRARY_PCH_HEADERS
  <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <list> <map>
  <memory> <set> <string> <utility> <vector>
  ${PROJECT_SOURCE_DIR}/foundation/misc/qvAutoPointer.h
  ${PROJECT_SOURCE_DIR}/foundation/misc/qvException.h
  ${PROJECT_SOURCE_DIR}/foundation/geometry/qvTPoint3d.h)

# qv_library_pch(<target> [<header>...]): the shared headers plus the library's own.
function(qv_library_pch target)
  target_precompile_headers(${target} PRIVATE ${QV_LIBRARY_PCH_HEADERS} ${ARGN})
endfunction()
